// The HTML pages: escaping of every text from files, no reference to anything outside the
// page, pictures inline, and what the spectrum report says (the QC pages: QcPagesTest).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "niox/ReportFormat.h"
#include "report/HtmlPage.h"
#include "report/SpectrumReport.h"
#include "sim/NiOxSimulation.h"
#include "tests/report/PictureFiles.h"

namespace xrayutils {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The hostile text holds each character EscapeHtml has to replace: angle brackets, both kinds of
// quote and the ampersand. It also doubles as a file name, spectrum name and title further down.
const std::string kHostile = "<script>alert(\"x\")</script> O'Brien & Co";

TEST(HtmlPageTest, EscapeHtmlLeavesNoMarkupAndNoQuotes) {
    const std::string escaped = EscapeHtml(kHostile);
    // The single quote becomes a numeric reference, so the escaped text is safe inside attributes
    // quoted with either kind of quote.
    EXPECT_EQ(escaped, "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; O&#39;Brien &amp; Co");
    // Text from files goes through the same byte mending as PlotText. The message names the two
    // rules: a byte that is not UTF-8 is taken as Latin-1, and a control byte is dropped.
    EXPECT_EQ(EscapeHtml("caf\xE9\x01"), "caf\xC3\xA9") << "Latin-1 mended, controls dropped";
}

TEST(HtmlPageTest, ExternalReferencesAreFound) {
    EXPECT_THAT(testsupport::ExternalReferences("<p>plain &amp; simple</p>"), IsEmpty());
    for (const char* outside :
         {"<img src=\"a.png\">", "<a href=\"https://example.org\">", "<script>x()</script>",
          "<style>@import 'x.css';</style>", "<div style=\"background: url(x.png)\">",
          "<link rel=stylesheet href=x.css>", "<svg xmlns=\"http://www.w3.org/2000/svg\">"})
        EXPECT_THAT(testsupport::ExternalReferences(outside), Not(IsEmpty())) << outside;
    EXPECT_THAT(testsupport::ExternalReferences("<a href=\"#results\">"), IsEmpty());
}

TEST(HtmlPageTest, InlineSvgDropsProlog) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG "
        "1.1//EN\"\n \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg\n "
        "xmlns=\"http://www.w3.org/2000/svg\"\n xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n "
        "version=\"1.1\" width=\"800pt\" height=\"600pt\" viewBox=\"0 0 800 600\"\n>\n<rect "
        "width=\"800\" height=\"600\"/>\n</svg>\n";
    // The label is the hostile text. It has to come out escaped inside aria-label.
    const std::string inline_ = InlineSvg(file, kHostile);
    // The result starts with the <svg> tag itself. The XML declaration, the DOCTYPE with its DTD
    // URL, both xmlns attributes, version, width and height all go, and only viewBox is kept
    // before role and aria-label.
    EXPECT_EQ(inline_.find("<svg viewBox=\"0 0 800 600\" role=\"img\" aria-label=\"&lt;script"), 0u)
        << inline_;
    EXPECT_THAT(inline_, HasSubstr("<rect width=\"800\" height=\"600\"/>\n</svg>"));
    // Ids and references to them differ from picture to picture.
    const std::string clipped =
        "<svg viewBox=\"0 0 1 1\">\n<clipPath\n id=\"text-clipping0\">"
        "</clipPath><g clip-path=\"url(#text-clipping0)\"></g></svg>";
    // Two pictures from the same file get different ids. This lets both sit in one page without
    // one's url(#…) reaching the other's clip path.
    const std::string first = InlineSvg(clipped, "a"), second = InlineSvg(clipped, "b");
    // Group 1 is the id's value. Group 2 is the target of a url(#…) that follows it, across
    // newlines. The checks below need both to agree inside a picture and to differ between
    // pictures.
    const std::regex id(R"(id="([^"]+)\"[^]*url\(#([^)]+)\))");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(first, a, id)) << first;
    ASSERT_TRUE(std::regex_search(second, b, id)) << second;
    EXPECT_EQ(a[1], a[2]);
    EXPECT_EQ(b[1], b[2]);
    EXPECT_NE(a[1], b[1]);
    // Dropping the namespace URLs is what leaves the inlined picture with no outside reference.
    EXPECT_THAT(testsupport::ExternalReferences(inline_), IsEmpty());
    // A file whose root element is not <svg> is refused rather than pasted into the page.
    EXPECT_THROW(InlineSvg("<html></html>", "x"), PlotError);
}

// With read false, the spectrum has only a file, a name and a read error, and no counts. The page
// must show the escaped error and no picture for it. With read true, a simulated NiOx spectrum is
// evaluated. Only BEAMKV is listed as read from the file, which is where the page's "200 kV" and
// its live-time note "not in the file" come from.
ReportedSpectrum HostileSpectrum(bool read) {
    ReportedSpectrum s;
    SpectrumEvaluation& e = s.evaluation;
    e.spectrum.file = "spectra/" + kHostile + ".msa";
    e.spectrum.name = kHostile;
    if (!read) {
        e.spectrum.readError = "Cannot open " + kHostile;
        return s;
    }
    xray::NiOxSimulationParameters p;
    p.liveTime = 100;
    p.realTime = 110;
    e.spectrum.counts = xray::SimulateNiOxSpectrum(p).counts;
    e.spectrum.step = 0.01f;
    e.spectrum.record.title = kHostile;
    e.spectrum.record.keywordsRead = {"BEAMKV"};
    e.spectrum.record.beamkv = 200;
    e.selection = xray::NiOxSelection::All();
    e.selection.solidAngle = e.selection.detectorEfficiency = false;
    e.results = xray::EvaluateNiOxSpectrum(e.spectrum.AsNiOxSpectrum(), e.selection, {});
    return s;
}

TEST(SpectrumReportPageTest, HostileTextsAreEscapedAndThePageIsSelfContained) {
    std::vector<ReportedSpectrum> spectra = {HostileSpectrum(true), HostileSpectrum(false)};
    // Pictures are drawn into the spectra before the page is written, since the page embeds them.
    // Only the read spectrum is required to have drawn without error.
    DrawReportPictures(spectra);
    ASSERT_THAT(spectra[0].pictureError, IsEmpty());
    const std::string page = WriteSpectrumReportPage(spectra);
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    EXPECT_THAT(page, Not(HasSubstr("O'Brien")));
    EXPECT_THAT(page, HasSubstr("&lt;script&gt;alert(&quot;x&quot;)"));
    EXPECT_THAT(testsupport::ExternalReferences(page), IsEmpty());
    // Both spectra get a section, but only the read one has a picture.
    EXPECT_EQ(testsupport::Occurrences(page, "<svg "), 1u)
        << "one picture: the unread spectrum has none";
    EXPECT_EQ(testsupport::Occurrences(page, "<section class=\"spectrum\">"), 2u);
    EXPECT_THAT(page, HasSubstr("<h1>NiOx detector test report</h1>"));
    EXPECT_THAT(page, HasSubstr("@page { size: A4;"));
    EXPECT_THAT(page, HasSubstr("Cannot open &lt;script&gt;"));
    EXPECT_THAT(page, HasSubstr("not evaluated: needs --thickness"));
    EXPECT_THAT(page, HasSubstr("200 kV"));
    EXPECT_THAT(page, HasSubstr("not in the file")) << "the live time the file lacks";
    // The seven evaluations' rows, the values with their 1-sigma errors.
    const xray::NiOxResults& r = spectra[0].evaluation.results;
    // The expected cells are built with the same Fixed formatting the page uses, two decimals
    // here. The comparison is therefore exact text, for the ratio and its first error.
    EXPECT_THAT(
        page, HasSubstr("<td class=\"number\">" + xray::Fixed(r.inverseHoleCount.result->ratio, 2) +
                        "</td><td class=\"number\">" +
                        xray::Fixed(r.inverseHoleCount.result->errors[0], 2) + "</td>"));
    EXPECT_THAT(page, HasSubstr(xray::Fixed(r.energyResolution.result->fwhmMnKa, 1)));
}

}  // namespace
}  // namespace xrayutils
