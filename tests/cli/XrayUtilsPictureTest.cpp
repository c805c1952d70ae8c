// plot and report of the built xrayutils program, run as a user runs them: formats and sizes,
// the command line's refusals, failures with their messages and exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/report/PictureFiles.h"
#include "tests/support/ProgramRun.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::ProgramRun;
using testsupport::Quoted;
using testsupport::ReadBinaryFile;
using testsupport::RunXrayUtils;

// These paths are not quoted here; Quoted adds the quoting where they are put into a command.
const std::string kSample = std::string(EXAMPLES_DIR) + "/NiOx-sample.msa";
const std::string kIceCarbon = std::string(EXAMPLES_DIR) + "/NiOx-sample-ice-carbon.msa";

// A spectrum file with the given title, step (keV) and counts from `count(i)`.
template <typename Count>
std::string WriteSpectrum(const std::string& suffix, const std::string& title, double step,
                          Count count) {
    // Writes a minimal EMSA file of 1000 channels with offset 0 and the given step, one count(i)
    // per line; the caller gets the path back.
    const std::string path = testsupport::TestFile(suffix);
    std::ofstream file(path, std::ios::binary);
    file << "#FORMAT      : EMSA/MAS Spectral Data File\n#VERSION     : 1.0\n#TITLE       : "
         << title << "\n#NPOINTS     : 1000\n#NCOLUMNS    : 1\n#XPERCHAN    : " << step
         << "\n#OFFSET      : 0.0\n#SIGNALTYPE  : EDS\n#SPECTRUM    : Spectral Data Starts Here\n";
    for (int i = 0; i < 1000; ++i)
        file << count(i) << "\n";
    file << "#ENDOFDATA   : \n";
    return path;
}

// Bremsstrahlung alone: no Ni Ka line to fit.
std::string WriteBackgroundSpectrum(const std::string& title) {
    // Counts fall off as 20000 / i, so channel 748 gets 26; channel 0 is set to 0 so that there is
    // no division by zero.
    return WriteSpectrum("-background.msa", title, 0.01,
                         [](int i) { return i == 0 ? 0 : static_cast<int>(20000.0 / i); });
}

TEST(XrayUtilsPlotTest, EachFormatAtTheRequestedSize) {
    // A base path without an extension; each format's extension is appended to it.
    const std::string base = testsupport::TestFile("-plot");
    for (const char* extension : {".png", ".pdf", ".svg"}) {
        const ProgramRun run = RunXrayUtils("plot " + Quoted(kSample) + " -o " +
                                            Quoted(base + extension) + " --size 640x480");
        ASSERT_EQ(run.status, 0) << extension << ": " << run.err;
        // The program names every file it writes on stdout.
        EXPECT_THAT(run.out, HasSubstr("Wrote " + base + extension));
    }
    // The sizes are read back from the files themselves: the PNG pixel dimensions and the PDF
    // media box must both equal the requested 640x480.
    const auto png = testsupport::PngDimensions(ReadBinaryFile(base + ".png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 480);
    const auto pdf = testsupport::PdfMediaBox(ReadBinaryFile(base + ".pdf"));
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(pdf->width, 640);
    EXPECT_EQ(pdf->height, 480);
    const testsupport::SvgContent svg = testsupport::ReadSvg(ReadBinaryFile(base + ".svg"));
    EXPECT_TRUE(svg.wellFormed) << svg.error;
    EXPECT_THAT(svg.text, HasSubstr("NiOx-sample"));
    EXPECT_THAT(svg.text, HasSubstr("Mn K\xCE\xB1 FWHM (doublet fit"));
    // The default size.
    const ProgramRun run =
        RunXrayUtils("plot " + Quoted(kSample) + " -o " + Quoted(base + "-default.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Without --size, the PNG is 800 pixels high.
    EXPECT_EQ(testsupport::PngDimensions(ReadBinaryFile(base + "-default.png"))->height, 800);
}

TEST(XrayUtilsPlotTest, CommandLineRefusals) {
    const std::string out = testsupport::TestFile("-refused");
    // Each case is the tail of the command line and a part of the message expected on stderr;
    // every case must be refused with usage status 2.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {" -o refused.jpg", "must end in .svg, .png or .pdf"},
        {" -o refused.png --size 640", "WIDTHxHEIGHT"},
        {" -o refused.png --size 100x100", "each side of the size must be 200 to 10000"},
        {"", "-o"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunXrayUtils("plot " + Quoted(kSample) + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
    }
    // The relative refused.png, which two of the cases name, must not exist afterwards, so a
    // refusal comes before anything is written.
    EXPECT_FALSE(std::filesystem::exists("refused.png"));
}

// The fit fails: the picture is still written, with the message in it, and the command fails.
TEST(XrayUtilsPlotTest, FailedFitStillDrawsTheSpectrum) {
    const std::string svg = testsupport::TestFile("-nofit.svg");
    // The background spectrum has no Ni Ka line, so the fit fails: status 1, yet the SVG is
    // written and stays well formed.
    const ProgramRun run = RunXrayUtils("plot " + Quoted(WriteBackgroundSpectrum("background")) +
                                        " -o " + Quoted(svg));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("The Ni Ka line could not be measured"));
    const testsupport::SvgContent content = testsupport::ReadSvg(ReadBinaryFile(svg));
    ASSERT_TRUE(content.wellFormed) << content.error;
    EXPECT_THAT(content.text, HasSubstr("No Ni K\xCE\xB1 fit"));
    EXPECT_THAT(content.text, HasSubstr("The Ni Ka line could not be measured"));
}

// A spectrum whose channels all lie at one energy gives an empty range, which PLplot would
// widen on its own with a warning: it is the program's ordinary failure instead.
TEST(XrayUtilsPlotTest, EmptyRangeIsAnOrdinaryFailure) {
    const std::string png = testsupport::TestFile("-empty-range.png");
    // Removed first, so the check at the end can only see a file made by this run.
    std::filesystem::remove(png);
    const std::string file =
        WriteSpectrum("-zero-step.msa", "zero step", 0.0, [](int) { return 5; });
    const ProgramRun run = RunXrayUtils("plot " + Quoted(file) + " -o " + Quoted(png));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("xrayutils: nothing to draw: the energies or times span an "
                                   "empty range"));
    EXPECT_THAT(run.err, Not(HasSubstr("PLPLOT"))) << "PLplot's own printing is kept quiet";
    // The failure writes no picture.
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(XrayUtilsPlotTest, UnreadableFileWritesNothing) {
    const std::string svg = testsupport::TestFile("-missing.svg");
    // Removed first for the same reason: only this run could create it.
    std::filesystem::remove(svg);
    const ProgramRun run = RunXrayUtils("plot no-such-file.msa -o " + Quoted(svg));
    // A missing input is a run-time failure, status 1, with the file name on stderr.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("no-such-file.msa"));
    EXPECT_FALSE(std::filesystem::exists(svg));
}

// Several spectra, one unreadable, one without a fit and one with a hostile title: every
// spectrum has its section, PLplot draws one picture after another, texts are escaped.
TEST(XrayUtilsReportTest, OnePageForEverySpectrum) {
    const std::string page = testsupport::TestFile("-report.html");
    // The title mixes tags, quotes, an apostrophe and an ampersand; each must appear escaped as an
    // entity in the page.
    const std::string hostile =
        WriteBackgroundSpectrum("<script>alert('x')</script> \"quoted\" & <b>bold</b>");
    const ProgramRun run =
        RunXrayUtils("report " + Quoted(kSample) + " " + Quoted(kIceCarbon) + " no-such-file.msa " +
                     Quoted(hostile) + " -o " + Quoted(page) + " --thickness 50");
    // The status is 1 because some inputs failed, yet the page must still be complete down to
    // </html>.
    EXPECT_EQ(run.status, 1) << "a file could not be read and a fit failed";
    const std::string html = ReadBinaryFile(page);
    ASSERT_THAT(html, HasSubstr("</html>"));
    // No external references means the page needs no other file or network access to display.
    EXPECT_THAT(testsupport::ExternalReferences(html), IsEmpty());
    EXPECT_THAT(html, Not(HasSubstr("<script")));
    EXPECT_THAT(html, Not(HasSubstr("<b>bold")));
    EXPECT_THAT(html,
                HasSubstr("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &quot;quoted&quot; "
                          "&amp; &lt;b&gt;bold&lt;/b&gt;"));
    // Sections and pictures are counted by searching again from one past each match.
    size_t sections = 0, pictures = 0;
    for (size_t at = html.find("<section"); at != std::string::npos;
         at = html.find("<section", at + 1))
        ++sections;
    for (size_t at = html.find("<svg "); at != std::string::npos; at = html.find("<svg ", at + 1))
        ++pictures;
    // Four sections, one per input, but three SVGs: the missing file has no picture, while the
    // failed fit is still drawn.
    EXPECT_EQ(sections, 4u);
    EXPECT_EQ(pictures, 3u) << "every spectrum that was read has its picture";
    EXPECT_THAT(html, HasSubstr("<h2>NiOx-sample-ice-carbon</h2>"));
    EXPECT_THAT(html, HasSubstr("Collection solid angle"));
    EXPECT_THAT(html, HasSubstr("no-such-file.msa"));
    EXPECT_THAT(html, HasSubstr("failed: The Ni Ka line could not be measured"));
}

TEST(XrayUtilsReportTest, AllReadAndEvaluatedIsSuccess) {
    const std::string page = testsupport::TestFile("-ok.html");
    const ProgramRun run = RunXrayUtils("report " + Quoted(kSample) + " -o " + Quoted(page));
    EXPECT_EQ(run.status, 0) << run.err;
    // A section left unevaluated for lack of --thickness does not fail the run; the status stays
    // 0.
    EXPECT_THAT(ReadBinaryFile(page), HasSubstr("not evaluated: needs --thickness"));
    const ProgramRun unwritable =
        RunXrayUtils("report " + Quoted(kSample) + " -o no/such/folder/page.html");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.err, HasSubstr("cannot write no/such/folder/page.html"));
}

}  // namespace
