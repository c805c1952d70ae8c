/*
 * Builds the HTML test report for a list of evaluated NiOx spectra. DrawReportPictures runs first
 * and fills each read spectrum's picture or pictureError. WriteSpectrumReportPage then writes the
 * page head, an overview table with one row per spectrum, and one section per spectrum in input
 * order. Each section has an acquisition table from the file header, a results table built from
 * the shared NiOxFigures list, the energy-scale lines when measured, and the picture. A spectrum
 * with a read error gets only its name and that error. Text from files goes through EscapeHtml,
 * while ready-made HTML fragments are joined as they are.
 */
#include "report/SpectrumReport.h"

#include <cmath>
#include <cstdio>

#include "niox/NiOxNumbers.h"
#include "niox/ReportFormat.h"
#include "record/NiOxRecord.h"
#include "report/HtmlPage.h"
#include "report/SpectrumPlot.h"

namespace xrayutils {

using namespace xray;

namespace {

const char* const kAlpha = "\xCE\xB1";
// Carries the error class so a missing header value stands out; it is inserted as HTML and so is
// never escaped again.
const char* const kNotGiven = "<span class=\"error\">not in the file</span>";

// A dash for a figure the spectrum does not give (a count rate without times).
std::string Number(double value, int decimals) {
    // A NaN or infinite value becomes an em dash; a finite one is rounded by Fixed to the given
    // decimals and escaped.
    return std::isfinite(value) ? EscapeHtml(Fixed(value, decimals)) : "&mdash;";
}

// Six significant digits with trailing zeros dropped: 0.0100 prints as 0.01 and 1234567 as
// 1.23457e+06.
std::string ShortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Only the label is escaped here; valueHtml must already be HTML, since callers pass escaped text
// or the kNotGiven span.
std::string FactRow(const std::string& label, const std::string& valueHtml) {
    return "<tr><th>" + EscapeHtml(label) + "</th><td>" + valueHtml + "</td></tr>\n";
}

// A header value the file carries, with its unit, or a note that it does not.
std::string HeaderFact(const EMSASpectrum& r, const char* keyword, double value,
                       const std::string& unit) {
    // Presence is decided by the set of keywords the reader recorded, not by the value. A header
    // that states 0 still prints 0, and an absent keyword prints the note whatever the field
    // holds.
    if (r.keywordsRead.count(keyword) == 0)
        return kNotGiven;
    return EscapeHtml(ShortNumber(value) + (unit.empty() ? "" : " " + unit));
}

std::string AcquisitionTable(const ReadSpectrum& s) {
    const EMSASpectrum& r = s.record;
    const Json acquired = AcquiredOf(r);
    std::string acquiredText = kNotGiven;
    // Anything but a JSON string, such as null, leaves the not-given note in place.
    if (acquired.is_string()) {
        std::string text = acquired.get<std::string>();
        // Overwrites the character at index 10 with a space, so the string must have at least 11
        // characters.
        text[10] = ' ';
        acquiredText = EscapeHtml(text);
    }
    std::string rows;
    rows += FactRow("File", EscapeHtml(s.file));
    rows += FactRow("Title", r.title.empty() ? kNotGiven : EscapeHtml(r.title));
    rows += FactRow("Acquired", acquiredText);
    rows += FactRow("Beam voltage", HeaderFact(r, "BEAMKV", r.beamkv, "kV"));
    rows += FactRow("Probe current", HeaderFact(r, "PROBECUR", r.probecur, "nA"));
    rows += FactRow("Live time", HeaderFact(r, "LIVETIME", r.livetime, "s"));
    rows += FactRow("Real time", HeaderFact(r, "REALTIME", r.realtime, "s"));
    rows += FactRow("Stage tilt x", HeaderFact(r, "XTILTSTGE", r.xtiltstge, "deg"));
    rows += FactRow("Stage tilt y", HeaderFact(r, "YTILTSTGE", r.ytiltstge, "deg"));
    rows += FactRow("Channels", EscapeHtml(std::to_string(s.counts.size())));
    // The step is in keV per channel, so a step of 0.01 shows as 10 eV per channel; the offset
    // stays in keV.
    rows += FactRow("Energy calibration",
                    EscapeHtml(ShortNumber(s.offset) + " keV at channel 0, " +
                               ShortNumber(1000.0 * double(s.step)) + " eV per channel"));
    return "<table class=\"facts\">\n" + rows + "</table>\n";
}

// Why a block has no numbers: not selected (only the solid angle and the efficiencies can be
// left out, for want of a film thickness) or failed; empty when it has them.
std::string MissingReason(const BlockOutcome& outcome) {
    // An empty string is the signal ResultLine uses to print figures instead of a reason.
    if (outcome.succeeded)
        return "";
    if (outcome.error.empty())
        return "not evaluated: needs --thickness";
    return "failed: " + outcome.error;
}

std::string ResultLine(const NiOxBlock& block, const NiOxNumber& n, const NiOxResults& r) {
    std::string line = "<tr><td>" + EscapeHtml(n.label) + "</td>";
    // The block's outcome decides for all of its figures at once: a block without numbers prints
    // its reason across the value, error and unit columns.
    const std::string missing = MissingReason(block.outcome(r));
    if (!missing.empty())
        return line + "<td colspan=\"3\" class=\"error\">" + EscapeHtml(missing) + "</td></tr>\n";
    // The error is another figure of the same block, found by errorKey. When the block has none,
    // the error cell shows a dash; otherwise it uses the value's decimals.
    const NiOxNumber* error = block.Find(n.errorKey);
    line += "<td class=\"number\">" + Number(n.value(r), n.decimals) + "</td>";
    line += "<td class=\"number\">" +
            (error != nullptr ? Number(error->value(r), n.decimals) : std::string("&mdash;")) +
            "</td>";
    return line + "<td>" + EscapeHtml(n.unit) + "</td></tr>\n";
}

// The lines the energy scale was measured on, when it was.
std::string EnergyScaleTable(const Evaluation<EnergyScale>& scale) {
    // No heading or table at all when the evaluation holds no energy-scale result.
    if (!scale.result)
        return "";
    std::string rows;
    // The difference is measured minus reference; 7480.10 measured against 7478.15 reference gives
    // 1.95 eV.
    for (const EnergyScaleLine& line : scale.result->lines)
        rows += "<tr><td>" + EscapeHtml(line.name) + "</td><td class=\"number\">" +
                Number(line.referenceEv, 2) + "</td><td class=\"number\">" +
                Number(line.measuredEv, 2) + "</td><td class=\"number\">" +
                Number(line.measuredEv - line.referenceEv, 2) + "</td><td class=\"number\">" +
                Number(line.errorEv, 2) + "</td></tr>\n";
    return "<h3>Energy scale</h3>\n<table class=\"compact\">\n<thead><tr><th>Line</th>"
           "<th class=\"number\">Reference (eV)</th><th class=\"number\">Measured (eV)</th>"
           "<th class=\"number\">Difference (eV)</th><th class=\"number\">Error 1&sigma; "
           "(eV)</th></tr></thead>\n<tbody>\n" +
           rows + "</tbody>\n</table>\n";
}

// The figures of every evaluation, with their 1-sigma errors.
std::string ResultsTable(const SpectrumEvaluation& e) {
    std::string table =
        "<table>\n<thead><tr><th>Quantity</th><th class=\"number\">Value</th>"
        "<th class=\"number\">Error 1&sigma; (68%)</th><th>Unit</th></tr></thead>\n<tbody>\n";
    // One row per entry of NiOxFigures, in its order; each entry points at its block and number.
    for (const NiOxFigure& f : NiOxFigures())
        table += ResultLine(*f.block, *f.number, e.results);
    table += "</tbody>\n</table>\n";
    table +=
        "<p class=\"subtitle\">The module's resolution is its single Gaussian fit of Ni "
        "K&alpha; without a background, scaled by 0.926 to Mn K&alpha;, as its report gives it; "
        "the doublet fit fits Ni K&alpha;1 and K&alpha;2 on a straight background and converts "
        "the width to Mn K&alpha; by the conventional width law, as detector makers state it. "
        "The errors are the module's, 1&sigma;.</p>\n";
    table += EnergyScaleTable(e.results.energyScale);
    return table;
}

std::string StatusOf(const ReportedSpectrum& s) {
    // A read error wins, so an unread spectrum is never reported as failed.
    if (!s.evaluation.spectrum.readError.empty())
        return "<span class=\"outside\">not read</span>";
    if (s.evaluation.results.AnyFailed())
        return "<span class=\"outside\">an evaluation failed</span>";
    return "evaluated";
}

std::string OverviewTable(const std::vector<ReportedSpectrum>& spectra) {
    std::string table =
        "<table>\n<thead><tr><th>Spectrum</th><th>Acquired</th>"
        "<th class=\"number\">Mn K&alpha; FWHM, doublet fit (eV)</th><th>Status</th></tr></thead>\n"
        "<tbody>\n";
    for (const ReportedSpectrum& s : spectra) {
        const SpectrumEvaluation& e = s.evaluation;
        std::string acquired, fwhm;
        // Unread spectra keep both cells empty rather than showing a dash.
        if (e.spectrum.readError.empty()) {
            const Json a = AcquiredOf(e.spectrum.record);
            // The same index-10 replacement as in the acquisition table, done on a copy of the
            // string.
            acquired = a.is_string() ? a.get<std::string>().replace(10, 1, " ") : "";
            // The FWHM cell stays empty when the detector resolution gave no result; otherwise it
            // shows one decimal.
            if (e.results.detectorResolution.result)
                fwhm = Fixed(e.results.detectorResolution.result->fwhmMnKa, 1);
        }
        table += "<tr><td>" + EscapeHtml(e.spectrum.name) + "</td><td>" + EscapeHtml(acquired) +
                 "</td><td class=\"number\">" + EscapeHtml(fwhm) + "</td><td>" + StatusOf(s) +
                 "</td></tr>\n";
    }
    return table + "</tbody>\n</table>\n";
}

std::string SpectrumSection(const ReportedSpectrum& s) {
    const SpectrumEvaluation& e = s.evaluation;
    std::string html =
        "<section class=\"spectrum\">\n<h2>" + EscapeHtml(e.spectrum.name) + "</h2>\n";
    // Returns right after the error, so an unread spectrum gets no acquisition, results or
    // picture.
    if (!e.spectrum.readError.empty())
        return html + ErrorParagraph(e.spectrum.readError) + "</section>\n";
    html += "<h3>Acquisition</h3>\n" + AcquisitionTable(e.spectrum);
    html += "<h3>Results</h3>\n" + ResultsTable(e);
    html += "<h3>Spectrum and Ni K&alpha; fit</h3>\n";
    // The picture comes from DrawReportPictures. A spectrum not passed through it has both fields
    // empty and shows "No picture: " with no reason.
    if (!s.picture.empty())
        html += "<figure>" + s.picture + "</figure>\n";
    else
        html += ErrorParagraph("No picture: " + s.pictureError);
    return html + "</section>\n";
}

}  // namespace

void DrawReportPictures(std::vector<ReportedSpectrum>& spectra) {
    for (ReportedSpectrum& s : spectra) {
        // Unread spectra are skipped and keep empty picture fields; SpectrumSection never shows a
        // picture for them.
        if (!s.evaluation.spectrum.readError.empty())
            continue;
        // Only a PlotError from drawing becomes a message. Any other exception leaves this loop,
        // and the later spectra stay undrawn.
        const SpectrumPicture picture = MakeSpectrumPicture(s.evaluation);
        try {
            s.picture = DrawInlineSvg(
                [&picture](const std::string& path, PictureFormat format, PictureSize size) {
                    DrawSpectrumPicture(picture, path, format, size);
                },
                kSpectrumPictureSize,
                "The spectrum of " + picture.name + " and its Ni K" + kAlpha + " fit");
        } catch (const PlotError& error) {
            s.pictureError = error.what();
        }
    }
}

std::string WriteSpectrumReportPage(const std::vector<ReportedSpectrum>& spectra) {
    std::string html = PageStart("NiOx detector test report");
    // Singular only for exactly one: 1 spectrum, 0 spectra, 3 spectra.
    html += "<h1>NiOx detector test report</h1>\n<p class=\"subtitle\">" +
            EscapeHtml(std::to_string(spectra.size()) +
                       (spectra.size() == 1 ? " spectrum" : " spectra") +
                       " of the NiOx thin test specimen") +
            "</p>\n";
    html += OverviewTable(spectra);
    // Sections follow the overview in the same order as its rows.
    for (const ReportedSpectrum& s : spectra)
        html += SpectrumSection(s);
    return html + PageEnd();
}

}  // namespace xrayutils
