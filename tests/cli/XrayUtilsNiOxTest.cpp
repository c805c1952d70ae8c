// The niox, icec and simulate-niox sub-commands of the built xrayutils program on the
// bundled sample spectra, run as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ProgramRun.h"

namespace {

using testsupport::ProgramRun;
using testsupport::RunXrayUtils;

// Reads the whole file in binary mode, so a written file compares byte for byte with the bundled
// one; a file that cannot be opened gives an empty string instead of an exception.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

using testsupport::TestFile;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each path is wrapped in double quotes because it is pasted into a command line, so an
// EXAMPLES_DIR with spaces still reaches the program as one argument.
const std::string kSample = std::string("\"") + EXAMPLES_DIR + "/NiOx-sample.msa\"";
const std::string kIceCarbon = std::string("\"") + EXAMPLES_DIR + "/NiOx-sample-ice-carbon.msa\"";

// Section headings of the niox report; the tests tell which evaluations ran by whether each
// heading is present or absent.
const char* const kTitles[] = {"Results of energy-resolution",  "Results of inverse hole-count",
                               "Results of Fiori P/B",          "Results of total P/B",
                               "Results of Mo K/L ratio",       "Results of solid-angle",
                               "Results of detector efficiency"};

TEST(XrayUtilsNiOxTest, NiOxPrintsTheFullReportOfTheSample) {
    // The thickness of 50 nm is given because the solid-angle and detector-efficiency sections are
    // only evaluated with one.
    const ProgramRun run = RunXrayUtils("niox " + kSample + " --thickness 50");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // rfind with start position 0 can only match at position 0, so this checks that the output
    // begins with the header block.
    EXPECT_EQ(run.out.rfind("\n\t\tFile name:        NiOx-sample\n\t\tSpectrum offset:     0 (keV)"
                            "\n\t\tEnergy step:      0.01 (keV)\n\t\tNumber of points: 2048\n\n",
                            0),
              0u)
        << run.out;
    for (const char* title : kTitles)
        EXPECT_TRUE(Contains(run.out, title)) << title;
    // Without a selection the thickness run prints everything, so its whole output must equal the
    // --all output.
    EXPECT_EQ(RunXrayUtils("niox " + kSample + " --all --thickness 50").out, run.out);
}

TEST(XrayUtilsNiOxTest, SelectionsAndTheirNeeds) {
    const ProgramRun kl = RunXrayUtils("niox " + kSample + " --mo-kl");
    EXPECT_EQ(kl.status, 0) << kl.err;
    for (const char* title : kTitles)
        EXPECT_EQ(Contains(kl.out, title), std::string(title) == "Results of Mo K/L ratio")
            << title;

    // Each of these selections needs --thickness: without it the program exits with usage status
    // 2, names the missing option and prints nothing on stdout.
    for (const char* selection : {"--solid-angle", "--efficiency", "--all"}) {
        const ProgramRun run = RunXrayUtils("niox " + kSample + " " + selection);
        EXPECT_EQ(run.status, 2) << selection;
        EXPECT_TRUE(Contains(run.err, "--thickness NM")) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // With no selection, a missing thickness only drops the two sections that need it; it is not
    // an error.
    const ProgramRun unselected = RunXrayUtils("niox " + kSample);
    EXPECT_EQ(unselected.status, 0) << unselected.err;
    for (const char* title : kTitles)
        EXPECT_EQ(Contains(unselected.out, title),
                  std::string(title) != "Results of solid-angle" &&
                      std::string(title) != "Results of detector efficiency")
            << "without a thickness all but the solid angle and efficiency: " << title;
    // Usage errors, status 2: a thickness that is not a number, --fit-csv with only --mo-kl
    // selected, and no spectrum file at all.
    EXPECT_EQ(RunXrayUtils("niox " + kSample + " --all --thickness fifty").status, 2);
    EXPECT_EQ(RunXrayUtils("niox " + kSample + " --mo-kl --fit-csv fit.csv").status, 2);
    EXPECT_EQ(RunXrayUtils("niox --mo-kl").status, 2);
}

TEST(XrayUtilsNiOxTest, FitCsvHoldsTheGaussianWithTheSpectrumsEnergies) {
    // A fresh path for the CSV; it is removed at the end, which is not reached if an ASSERT fails
    // first.
    const std::string csv = TestFile(".csv");
    const ProgramRun run =
        RunXrayUtils("niox " + kSample + " --resolution --fit-csv \"" + csv + "\"");
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(ReadAll(csv));
    std::string line;
    std::getline(lines, line);
    // The header row comes first; the loop below reads channel, energy and value from each
    // following row.
    EXPECT_EQ(line, "channel,energy,value");
    int rows = 0;
    double peak = 0.0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string channel, energy, value;
        std::getline(fields, channel, ',');
        std::getline(fields, energy, ',');
        std::getline(fields, value);
        // Channels must count up from 0 with no gap, and each energy must be 0.01 keV times the
        // channel, the sample's step with offset 0; row 748 must read 7.48.
        ASSERT_EQ(std::stoi(channel), rows) << line;
        EXPECT_NEAR(std::stod(energy), 0.01 * rows, 1e-5) << line;
        // Outside channels 700 to 800, that is 7.00 to 8.00 keV, the written curve must be exactly
        // zero.
        if (rows < 700 || rows > 800) {
            ASSERT_EQ(std::stod(value), 0.0) << line;
        }
        peak = std::max(peak, std::stod(value));
        ++rows;
    }
    // One row per channel, matching the 2048 points of the sample, and a peak above 1000 shows the
    // fitted curve is not all zeros.
    EXPECT_EQ(rows, 2048);
    EXPECT_GT(peak, 1000.0);
    std::remove(csv.c_str());
}

TEST(XrayUtilsNiOxTest, IceCComparesTwoFiles) {
    // The contaminated spectrum goes first and the reference second, the order the header's
    // Spectrum 1 and Spectrum 2 lines show.
    const ProgramRun run = RunXrayUtils("icec " + kIceCarbon + " " + kSample);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Results of contamination evaluation using the NiOx thin specimen\n"
                            "\n*** Results of contamination layer thickness ***\n"
                            "\t\tSpectrum 1: NiOx-sample-ice-carbon\n\t\tSpectrum 2: NiOx-sample\n",
                            0),
              0u)
        << run.out;
    // A spectrum compared with itself must give exactly zero ice; a single file is a usage error,
    // status 2.
    const ProgramRun same = RunXrayUtils("icec " + kSample + " " + kSample);
    EXPECT_TRUE(Contains(same.out, "Ice layer thickness: 0.0 (nm)")) << same.out;
    EXPECT_EQ(RunXrayUtils("icec " + kSample).status, 2);
}

TEST(XrayUtilsNiOxTest, AFileThatCannotBeOpenedFails) {
    // A file that cannot be opened is a run-time failure, status 1, kept apart from usage status
    // 2; stdout stays empty.
    const ProgramRun run = RunXrayUtils("niox /no/such/spectrum.msa --mo-kl");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "FAIL : Unable to open /no/such/spectrum.msa!")) << run.err;
    // The program's own "xrayutils: " message must follow on a later line of stderr.
    EXPECT_TRUE(Contains(run.err, "\nxrayutils: ")) << "and the error after it: " << run.err;
}

// The bundled sample is reproduced exactly by the options that made it.
TEST(XrayUtilsNiOxTest, SimulateNiOxRemakesTheSampleAndPrintsTheTruth) {
    const std::string file = TestFile(".msa");
    // These options must reproduce the bundled sample byte for byte, so any change in the
    // simulation or the MSA writer shows up as a file difference.
    const ProgramRun run = RunXrayUtils(
        "simulate-niox --title \"NiOx test specimen, simulated\" --live-time 1000 -o \"" + file +
        "\"");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(file), ReadAll(std::string(EXAMPLES_DIR) + "/NiOx-sample.msa"));
    // The printed truth gives the simulated solid angle and FWHM that the niox evaluation is meant
    // to recover.
    EXPECT_TRUE(Contains(run.out, "solid angle:          0.12 sr")) << run.out;
    EXPECT_TRUE(Contains(run.out, "FWHM at Ni Ka:        144.339 eV")) << run.out;
    std::remove(file.c_str());

    // A beam voltage of 199 kV is refused as a usage error that names the beam voltage; a run
    // without -o is refused too.
    const ProgramRun bad = RunXrayUtils("simulate-niox --beam-kv 199 -o \"" + file + "\"");
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Contains(bad.err, "beam voltage")) << bad.err;
    EXPECT_EQ(RunXrayUtils("simulate-niox --ice 10").status, 2) << "no output file";
}

TEST(XrayUtilsNiOxTest, SimulateNiOxWritesTheAcquisitionTimeGiven) {
    const std::string file = TestFile(".msa");
    const std::string output = " -o \"" + file + "\"";
    // --acquired takes a date with a time to the minute or to the second; it is written as an MSA
    // #DATE in DD-MON-YYYY form and a #TIME of HH:MM or HH:MM:SS.
    ASSERT_EQ(RunXrayUtils("simulate-niox --acquired 2026-03-09T14:05" + output).status, 0);
    EXPECT_TRUE(Contains(ReadAll(file), "#DATE        : 09-MAR-2026\n#TIME        : 14:05\n"))
        << ReadAll(file).substr(0, 400);
    ASSERT_EQ(RunXrayUtils("simulate-niox --acquired 2026-03-09T14:05:30" + output).status, 0);
    EXPECT_TRUE(Contains(ReadAll(file), "#TIME        : 14:05:30\n"));
    // A day that the month does not have is refused with status 2, and the message quotes the
    // rejected text.
    const ProgramRun bad = RunXrayUtils("simulate-niox --acquired 2026-02-30" + output);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Contains(bad.err, "not \"2026-02-30\"")) << bad.err;
    std::remove(file.c_str());
}

}  // namespace
