// qc chart and qc report of the built program on a QC history it recorded itself: a detector
// with a hostile name whose resolution drifts out of its limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/QcProgramTest.h"
#include "tests/qc/QcTestFiles.h"
#include "tests/report/PictureFiles.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::ProgramRun;
using testsupport::ReadBinaryFile;

// The detector name is script markup, so every page must show it escaped; the commands wrap it in
// single quotes, which pass it to the program unchanged by the shell.
const std::string kDetector = "<script>alert(\"EDS\")</script>";

// Fixture for both tests: ten weekly spectra of one detector, entry 2 culled, and limits set from
// a baseline of six entries.
class XrayUtilsQcPictureTest : public qctest::QcProgramTest {
  protected:
    void SetUp() override {
        QcProgramTest::SetUp();
        std::string files;
        // Seven weeks at 130 eV, then three at 136 eV; week 2 is culled.
        for (int week = 1; week <= 10; ++week)
            files += " " + qctest::WriteSpectrum(fFolder + "/week" + std::to_string(week) + ".msa",
                                                 qctest::Week(week, week <= 7 ? 130.0 : 136.0),
                                                 qctest::WeekTime(week));
        ASSERT_EQ(Qc("add --detector '" + kDetector + "'" + files).status, 0);
        // With entry 2 culled, the baseline of six takes entries 1 and 3 to 7.
        ASSERT_EQ(Qc("cull 2").status, 0);
        ASSERT_EQ(Qc("limits --detector '" + kDetector + "' --baseline 6").status, 0);
    }
};

TEST_F(XrayUtilsQcPictureTest, ChartsShowTheEntriesOutsideTheLimits) {
    const std::string one = fFolder + "/fwhm.svg";
    ProgramRun run = Qc("chart --detector '" + kDetector +
                        "' --quantity detector_resolution.fwhm_mn_ka_ev -o '" + one + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const testsupport::SvgContent svg = testsupport::ReadSvg(ReadBinaryFile(one));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    // Markers are told apart by their number of polygon vertices: 5 for a diamond and 21 for a
    // circle.
    size_t diamonds = 0, circles = 0;
    for (const testsupport::SvgPolygon& polygon : svg.polygons) {
        diamonds += polygon.vertices == 5 ? 1 : 0;
        circles += polygon.vertices == 21 ? 1 : 0;
    }
    EXPECT_EQ(diamonds, 1u + 3u) << "the legend's and the three drifted weeks'";
    EXPECT_EQ(circles, 2u + 7u) << "the legend's two and the seven weeks within";

    // Every tracked quantity with values: without --thickness no solid angle, no efficiency.
    const std::string all = fFolder + "/all.png";
    // --quantity all draws every quantity with values into one PNG, which must have exactly the
    // requested 900x2400 size.
    run =
        Qc("chart --detector '" + kDetector + "' --quantity all -o '" + all + "' --size 900x2400");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto png = testsupport::PngDimensions(ReadBinaryFile(all));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 900);
    EXPECT_EQ(png->height, 2400);

    // The solid angle has no values without a thickness, so charting it alone is a failure, status
    // 1.
    EXPECT_EQ(Qc("chart --detector '" + kDetector + "' --quantity solid_angle_sr.value -o '" +
                 fFolder + "/none.svg'")
                  .status,
              1);
    // An unknown detector fails with status 1, names it on stderr and writes no file.
    run = Qc("chart --detector EDS-9 --quantity all -o '" + fFolder + "/x.svg'");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("EDS-9"));
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/x.svg"));
}

TEST_F(XrayUtilsQcPictureTest, ReportPageIsSelfContainedAndEscaped) {
    const std::string path = fFolder + "/qc.html";
    const ProgramRun run = Qc("report --detector '" + kDetector + "' -o '" + path + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string page = ReadBinaryFile(path);
    EXPECT_THAT(testsupport::ExternalReferences(page), IsEmpty());
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    // The title shows the name escaped, quotes included.
    EXPECT_THAT(page, HasSubstr("Detector QC report: &lt;script&gt;alert(&quot;EDS&quot;)"));
    // The count includes the culled entry; the range runs from the first week to the tenth.
    EXPECT_THAT(page, HasSubstr("10 entries (1 culled), acquired 2026-01-05 09:00:00 to "
                                "2026-03-09 09:00:00"));
    EXPECT_THAT(page, HasSubstr("Latest check: entry 10"));
    EXPECT_THAT(page, HasSubstr("<li>Mn K\xCE\xB1 FWHM (doublet fit, ISO 15632 style): "));
    // Occurrences counts the opening SVG tags, one per charted quantity.
    EXPECT_EQ(testsupport::Occurrences(page, "<svg "), 9u)
        << "ten tracked quantities less the solid angle, which needs --thickness";
    EXPECT_THAT(page, HasSubstr("<h2>Quantities</h2>"));
    EXPECT_THAT(page, HasSubstr("Limits: baseline of 6 entries, 2026-01-05 to 2026-02-16; set "));
}

// Every detector of the history on one page, each row linked to its section.
TEST_F(XrayUtilsQcPictureTest, ReportAllShowsEveryDetectorOnOnePage) {
    const std::string spectrum =
        qctest::WriteSpectrum(fFolder + "/other.msa", qctest::Week(1), qctest::WeekTime(1));
    ASSERT_EQ(Qc("add --detector EDS-2 '" + spectrum + "'").status, 0);
    const std::string path = fFolder + "/all.html";
    const ProgramRun run = Qc("report --all -o '" + path + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The only thing printed on stdout is the path written.
    EXPECT_EQ(run.out, "Wrote " + path + "\n");
    const std::string page = ReadBinaryFile(path);
    EXPECT_THAT(testsupport::ExternalReferences(page), IsEmpty());
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    EXPECT_THAT(page, HasSubstr("2 detectors, as of "));
    // Detectors by name: the hostile one sorts first ('<' before 'E').
    EXPECT_THAT(page, HasSubstr("<a href=\"#detector-1\">&lt;script&gt;alert(&quot;EDS&quot;)"));
    EXPECT_THAT(page, HasSubstr("<a href=\"#detector-2\">EDS-2</a>"));
    EXPECT_THAT(page, HasSubstr("<section class=\"detector\" id=\"detector-2\">\n<h2>EDS-2</h2>"));
    EXPECT_THAT(page, HasSubstr("<td>no limits set</td>"));
    EXPECT_THAT(page, HasSubstr("<th class=\"number\">Since the latest entry</th>"));

    // Giving --all and --detector together, or neither, is a usage error, status 2; the message
    // for neither names both choices.
    EXPECT_EQ(Qc("report --all --detector EDS-2 -o '" + path + "'").status, 2);
    const ProgramRun neither = Qc("report -o '" + path + "'");
    EXPECT_EQ(neither.status, 2);
    EXPECT_THAT(neither.err, HasSubstr("--detector NAME or --all"));
}

}  // namespace
