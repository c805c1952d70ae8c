/*
 * Checks ComputeSolidAngle and its two result blocks on a Ni K window of 100000 net counts with a
 * 50 nm film, 1 nA and 100 s. The voltage selects a tabulated factor and the tilts are combined
 * into one angle. The same result then gives the solid angle and the detector efficiency with
 * their errors. An unknown voltage or zero net counts makes the result invalid, and both blocks
 * then print the voltage message in place of figures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NiOxTables.h"
#include "niox/SolidAngle.h"

namespace xray {

namespace {

const WindowTable kWindows = WindowsOf({{0, 0}, {0, 0}, {100000, 5000}, {0, 0}, {0, 0}});
// Tilt comes back in radians; this converts it to degrees for comparison.
const double kDegreesPerRadian = 180 / std::acos(-1.0);

// Fields are the film thickness in nm, voltage in kV, x and y tilt in degrees, probe current in nA
// and time in s.
SolidAngle At(double voltage, double xTilt, double yTilt, const WindowTable& w = kWindows) {
    return ComputeSolidAngle(SolidAngleInput{50, voltage, xTilt, yTilt, 1, 100}, w);
}

const std::string kSolidAngleBlock =
    "\n************ Results of solid-angle ************\n"
    "\t\tMeasured intensities\n"
    "\t\tGross NiK peak: 105000.0 (count)\n"
    "\t\tNiK backgound:  5000.0 (count)\n"
    "\t\tNet NiK peak:   100000.0 (count)\n"
    "\n"
    "\t\tFilm thikness:    50.0 (nm)\n"
    "\t\tAcquisition time: 100.0 (s)\n"
    "\t\tProbe current:    1.0 (nA)\n"
    "\n"
    "\t\tCollection angle:  0.0800 (sr)\n"
    "\t\tError 1sigma(68%): 0.0003 (sr)\n"
    "\t\tError 2sigma(95%): 0.0005 (sr)\n"
    "\t\tError 3sigma(99%): 0.0008 (sr)\n"
    "************************************************\n\n";

// 100000 counts over 100 s, 1 nA and 0.08 sr give 12500; each sigma is the efficiency times 1 /
// sqrt(100000), 39.53.
const std::string kEfficiencyBlock =
    "\n******** Results of detector efficiency ********\n"
    "\t\tMeasured intensities\n"
    "\t\tGross NiK peak: 105000.0 (count)\n"
    "\t\tNiK backgound:  5000.0 (count)\n"
    "\t\tNet NiK peak:   100000.0 (count)\n"
    "\t\tAcquisition time: 100.0 (s)\n"
    "\t\tProbe current:    1.0 (nA)\n"
    "\t\tCollection angle:  0.0800 (sr)\n"
    "\n"
    "\t\tDetector efficiency: 12500.0000 (cps/nA/sr)\n"
    "\t\tError 1sigma(68%): 39.5285 (cps/nA/sr)\n"
    "\t\tError 2sigma(95%): 79.0569 (cps/nA/sr)\n"
    "\t\tError 3sigma(99%): 118.5854 (cps/nA/sr)\n"
    "\n"
    "\t\tNormalized detector efficiency: 15895.2187 (cps/nA/sr)\n"
    "\t\tError 1sigma(68%): 50.2651 (cps/nA/sr)\n"
    "\t\tError 2sigma(95%): 100.5302 (cps/nA/sr)\n"
    "\t\tError 3sigma(99%): 150.7953 (cps/nA/sr)\n"
    "************************************************\n\n";

// Printed in both blocks whenever the result is invalid.
const std::string kVoltageMessage =
    "\n Wrong accelerating voltage \n Solid angle can be determined only at \n 80, 100, 120, "
    "200, 300 and 400 kV\n \n************************************************\n\n";

TEST(SolidAngleTest, WorkedExampleBlocks) {
    const SolidAngle r = ComputeSolidAngle({50, 200, 0, 0, 1, 100}, kWindows);
    EXPECT_EQ(WriteSolidAngleBlock(r), kSolidAngleBlock);
    EXPECT_EQ(WriteDetectorEfficiencyBlock(r), kEfficiencyBlock);
}

// Voltages match table entries exactly; 199.9 kV or a value in volts yields factor 0, and both
// blocks then carry the message.
TEST(SolidAngleTest, VoltageTableIsMatchedExactly) {
    EXPECT_EQ(VoltageFactor(80), 2.6);
    EXPECT_EQ(VoltageFactor(120), 3.2);
    EXPECT_EQ(VoltageFactor(400), 5.3);
    EXPECT_EQ(VoltageFactor(199.9), 0.0);
    EXPECT_EQ(VoltageFactor(200000), 0.0) << "a voltage given in volts is not recognised";
    const SolidAngle r = ComputeSolidAngle({50, 199.9, 0, 0, 1, 100}, kWindows);
    EXPECT_EQ(WriteSolidAngleBlock(r) + WriteDetectorEfficiencyBlock(r),
              "\n************ Results of solid-angle ************\n" + kVoltageMessage +
                  "\n******** Results of detector efficiency ********\n" + kVoltageMessage);
}

TEST(SolidAngleTest, NoNetCountsGiveTheVoltageMessage) {
    // Zero net counts also make the result invalid and give the same voltage message.
    const WindowTable empty = WindowsOf({{0, 0}, {0, 0}, {0, 30}, {0, 0}, {0, 0}});
    EXPECT_FALSE(At(200, 0, 0, empty).valid());
    EXPECT_EQ(WriteDetectorEfficiencyBlock(ComputeSolidAngle({50, 200, 0, 0, 1, 100}, empty)),
              "\n******** Results of detector efficiency ********\n" + kVoltageMessage);
}

TEST(SolidAngleTest, TiltSignDoesNotMatterAndTiltsCombine) {
    EXPECT_NEAR(At(200, 20, 0).tilt * kDegreesPerRadian, 20, 1e-12);
    EXPECT_NEAR(At(200, -20, 0).tilt * kDegreesPerRadian, 20, 1e-12);
    const SolidAngle both = At(200, 20, 20);
    // The tilt tangents combine in quadrature: tan 20 times sqrt 2 is 0.515, an angle of 27.24
    // degrees with cosine 0.8891.
    EXPECT_NEAR(both.tilt * kDegreesPerRadian, 27.2363, 1e-4);
    EXPECT_NEAR(std::cos(both.tilt), 0.8891, 1e-4);
    // The solid angle is the untilted 0.08 sr scaled by the cosine of the combined tilt.
    EXPECT_NEAR(both.solidAngle, 0.08 * std::cos(both.tilt), 1e-15);
}

TEST(SolidAngleTest, EfficiencyDoesNotDependOnTheCountsButItsErrorsDo) {
    const WindowTable fewer = WindowsOf({{0, 0}, {0, 0}, {2500, 100}, {0, 0}, {0, 0}});
    const SolidAngle many = At(300, 15, 5);
    const SolidAngle few = At(300, 15, 5, fewer);
    // The efficiency depends only on thickness, voltage factor and tilt, so 25000 and 100000 net
    // counts give the same value.
    const double expected = 1000 * 50 / (4.8 * std::cos(many.tilt));
    EXPECT_NEAR(many.efficiency, expected, 1e-9 * expected);
    EXPECT_NEAR(few.efficiency, expected, 1e-9 * expected);
    // Errors scale as one over the square root of the net counts: sqrt(100000 / 2500), about 6.32,
    // between the two.
    EXPECT_NEAR(few.efficiencyErrors[0] / many.efficiencyErrors[0], std::sqrt(100000 / 2500.0),
                1e-9);
}

}  // namespace

}  // namespace xray
