/*
 * Builds the HTML pieces both QC pages share: the summary line, the verdict box, the standing
 * table, the reference, events, charts and entry tables. Each piece reads only the QcReport and
 * the descriptions from DescribeQuantity. All text taken from the report passes through
 * EscapeHtml. Numbers use each quantity's decimals and unit, and times go through TimeText. A
 * standing's check, limit and trend decide both the wording of the verdict and the cells and
 * shared notes of the standing table.
 */
#include "report/QcReportSections.h"

#include <cmath>
#include <cstdio>

#include "niox/ReportFormat.h"
#include "report/ControlChart.h"
#include "report/HtmlPage.h"

namespace xrayutils {

namespace {

std::string WithUnit(const std::string& number, const xray::NumberInfo& d) {
    // An empty unit adds no trailing space.
    return d.unit.empty() ? number : number + " " + d.unit;
}

std::string LabelWithUnit(const xray::NumberInfo& d) {
    return d.unit.empty() ? d.label : d.label + " (" + d.unit + ")";
}

std::string Heading(int level, const std::string& text) {
    // Only the text is escaped; `level` is a number the callers choose.
    const std::string tag = "h" + std::to_string(level);
    return "<" + tag + ">" + EscapeHtml(text) + "</" + tag + ">\n";
}

// "128.1 to 131.9 eV", "at most 136.0 eV" or "at least 0.2 sr".
std::string RangeText(const QcLimit& limit, const xray::NumberInfo& d) {
    // This expects at least one bound to be set: a missing low gives "at most", a missing high
    // gives "at least", and both give a range.
    if (!limit.low)
        return "at most " + WithUnit(xray::Fixed(*limit.high, d.decimals), d);
    if (!limit.high)
        return "at least " + WithUnit(xray::Fixed(*limit.low, d.decimals), d);
    return WithUnit(
        xray::Fixed(*limit.low, d.decimals) + " to " + xray::Fixed(*limit.high, d.decimals), d);
}

// "+5.4 ± 0.4 nm per 30 days".
std::string RateText(const QcTrend& trend, const xray::NumberInfo& d) {
    // This requires the slope and its error to be set; callers reach it only for a significant
    // trend or one with a limit day.
    return WithUnit(ValueWithError(*trend.slope, *trend.slopeError), d) + " per " +
           std::to_string(static_cast<int>(kTrendDays)) + " days";
}

// "FWHM at Mn Kα: 139.3 eV, outside the limits (128.1 to 131.9 eV) since 2026-02-16 09:00:00,
// +4.3 σ from the mean, moving +5.7 ± 0.8 eV per 30 days", or the reason a value that should
// be there is not.
std::string OutsideText(const QcStanding& s) {
    // This is called only for standings whose check is kOutside, so the check is present.
    const QcQuantityCheck& q = *s.check;
    const xray::NumberInfo d = DescribeQuantity(q.quantity);
    // An outside check without a value explains itself by its reason instead of a number.
    if (!q.value)
        return d.label + ": " + q.reason;
    std::string line = d.label + ": " + WithUnit(xray::Fixed(*q.value, d.decimals), d) +
                       ", outside the limits (" + RangeText(*q.limit, d) + ")";
    if (!s.outsideSince.empty())
        line += " since " + TimeText(s.outsideSince);
    if (q.sigmasFromMean)
        line += ", " + SigmaText(*q.sigmasFromMean);
    // The rate is added only for a significant trend, so a flat or uncertain one stays out of the
    // verdict.
    if (s.trend.Significant())
        line += ", moving " + RateText(s.trend, d);
    return line;
}

// "At its present rate, Ice layer, less the reference's (+5.1 ± 1.2 nm per 30 days) reaches
// its upper limit around 2026-05-10."
std::string HeadingText(const QcStanding& s) {
    const xray::NumberInfo d = DescribeQuantity(s.quantity);
    // This is called only when the trend has a limit day, so LimitDate and limitSide are filled.
    return "At its present rate (" + RateText(s.trend, d) + "), " + d.label + " reaches its " +
           s.trend.limitSide + " limit around " + s.trend.LimitDate() + ".";
}

std::string StatusBox(const std::string& kind, const std::string& body) {
    return "<div class=\"status " + kind + "\">" + body + "</div>\n";
}

std::string CheckedEntryLine(const QcEntryCheck& c) {
    // The entry number and time are escaped together and then set in bold.
    return "<p><strong>" +
           EscapeHtml("Latest check: entry " + std::to_string(c.entry) + ", acquired " +
                      TimeText(c.acquired)) +
           "</strong></p>";
}

// The quantities within their limits whose trends reach a limit, as list items.
std::string HeadingForLimits(const QcReport& report) {
    std::string items;
    for (const QcStanding& s : report.standings)
        if (s.check && s.check->status == QcStatus::kWithin && s.trend.limitDay)
            items += "<li>" + EscapeHtml(HeadingText(s)) + "</li>\n";
    return items;
}

std::string StatusText(const QcStanding& s) {
    // Without a check the status is "no limits". An outside check without a value shows its
    // reason, and kUnchecked falls out of the switch to its reason.
    if (!s.check)
        return "no limits";
    switch (s.check->status) {
        case QcStatus::kWithin:
            return "within";
        case QcStatus::kOutside:
            if (!s.check->value)
                return "outside: " + s.check->reason;
            return s.outsideSince.empty() ? "outside" : "outside since " + TimeText(s.outsideSince);
        case QcStatus::kUnchecked:
            break;
    }
    return "unchecked: " + s.check->reason;
}

std::string Cell(const std::string& html, const std::string& type = "") {
    // `html` is inserted as it stands, so callers must escape it first.
    return "<td" + (type.empty() ? "" : " class=\"" + type + "\"") + ">" + html + "</td>";
}

std::string WithNote(const std::string& text, const std::string& note) {
    // The text and the note are escaped separately, and the note goes in its own span only when it
    // is non-empty.
    return EscapeHtml(text) +
           (note.empty() ? "" : "<span class=\"note\">" + EscapeHtml(note) + "</span>");
}

// The notes of a table's rows: each row's own, or when every row has the same one, that
// once under the table.
struct RowNotes {
    bool shared = false;
    std::string text;  // the shared note

    static RowNotes Of(const std::vector<std::string>& notes) {
        // For example, two rows that both read "baseline of 5 entries" share that note. If either
        // row differs, or the first is empty, each row keeps its own, and an empty list shares
        // nothing.
        RowNotes n;
        n.shared = !notes.empty() && !notes.front().empty();
        for (const std::string& note : notes)
            n.shared &= note == notes.front();
        n.text = n.shared ? notes.front() : "";
        return n;
    }
    // When the note is shared, rows print nothing and the table prints it once below.
    std::string For(const std::string& note) const { return shared ? "" : note; }
};

const QcLimit* LimitOf(const std::vector<QcLimit>& limits, const std::string& quantity) {
    for (const QcLimit& limit : limits)
        if (limit.quantity == quantity)
            return &limit;
    return nullptr;
}

std::string TrendNote(const QcTrend& t) {
    // A trend with a limit day shows the limit date instead, so the window note is given only for
    // the others.
    return t.slope && !t.limitDay ? TrendWindowText(t) : "";
}

std::string LimitCell(const QcStanding& s, const QcReport& report, const RowNotes& notes,
                      const xray::NumberInfo& d) {
    const QcLimit* limit = LimitOf(report.limits, s.quantity);
    // A quantity with no limit shows "none" and has no basis note.
    if (limit == nullptr)
        return Cell("none");
    return Cell(WithNote(RangeText(*limit, d), notes.For(LimitBasisText(*limit))));
}

std::string TrendCell(const QcTrend& t, const RowNotes& notes, const xray::NumberInfo& d) {
    // Without a slope the value is empty and TrendText stands as the note.
    if (!t.slope)
        return Cell(WithNote("", TrendText(t, d.unit)));
    const std::string note =
        t.limitDay ? t.limitSide + " limit around " + t.LimitDate() : notes.For(TrendNote(t));
    return Cell(WithNote(WithUnit(ValueWithError(*t.slope, *t.slopeError), d), note), "number");
}

std::string SigmaCell(const QcQuantityCheck* q) {
    if (q == nullptr || !q->sigmasFromMean)
        return Cell("", "number");
    char text[32];
    // For example, 2.345 prints "+2.3 σ"; the sign is always written, and 32 bytes hold the number
    // and the two-byte σ.
    std::snprintf(text, sizeof text, "%+.1f \u03C3", *q->sigmasFromMean);
    return Cell(EscapeHtml(text), "number");
}

std::string StandingRow(const QcStanding& s, const QcReport& report, const RowNotes& limitNotes,
                        const RowNotes& trendNotes) {
    const xray::NumberInfo d = DescribeQuantity(s.quantity);
    // The latest value shown is the checked one, from the latest entry that is not culled, so the
    // cell stays empty without a check.
    const QcQuantityCheck* q = s.check ? &*s.check : nullptr;
    const bool outside = q != nullptr && q->status == QcStatus::kOutside;
    return "<tr>" + Cell(EscapeHtml(LabelWithUnit(d))) +
           Cell(q && q->value ? EscapeHtml(xray::Fixed(*q->value, d.decimals)) : "", "number") +
           LimitCell(s, report, limitNotes, d) +
           Cell(EscapeHtml(StatusText(s)), outside ? "outside" : "") + SigmaCell(q) +
           TrendCell(s.trend, trendNotes, d) + "</tr>\n";
}

std::string FactsRow(const std::string& name, const std::string& value) {
    return "<tr><th>" + EscapeHtml(name) + "</th><td>" + value + "</td></tr>\n";
}

const ChartPoint* PointOf(const ControlSeries& series, std::int64_t entryId) {
    for (const ChartPoint& p : series.points)
        if (p.entryId == entryId)
            return &p;
    return nullptr;
}

std::string EntryCell(const QcEntry& e) {
    return "<td>" + EscapeHtml(std::to_string(e.id)) + (e.culled ? " (culled)" : "") + "</td>";
}

std::string RowStart(const QcEntry& e) {
    return e.culled ? "<tr class=\"culled\">" : "<tr>";
}

// The entries as they were recorded: when, from which file, with which note.
std::string EntryTable(const QcReport& report) {
    std::string table =
        "<table class=\"compact\">\n<thead><tr><th>Entry</th><th>Acquired</th>"
        "<th>File</th><th>Note</th></tr></thead>\n<tbody>\n";
    for (const QcEntry& e : report.entries)
        table += RowStart(e) + EntryCell(e) + "<td>" + EscapeHtml(TimeText(e.acquired)) +
                 "</td><td class=\"path\">" + EscapeHtml(e.file) + "</td><td>" +
                 EscapeHtml(e.note) + "</td></tr>\n";
    return table + "</tbody>\n</table>\n";
}

// The tracked values of every entry, a column per charted quantity; a table of its own so that
// it fits the width of a printed page.
std::string ValueTable(const QcReport& report) {
    std::string table = "<table class=\"compact values\">\n<thead><tr><th>Entry</th>";
    for (const ControlSeries& series : report.charts)
        table += "<th class=\"number\">" +
                 EscapeHtml(LabelWithUnit(DescribeQuantity(series.quantity))) + "</th>";
    table += "</tr></thead>\n<tbody>\n";
    for (const QcEntry& e : report.entries) {
        table += RowStart(e) + EntryCell(e);
        for (const ControlSeries& series : report.charts) {
            const ChartPoint* p = PointOf(series, e.id);
            // Only entries that are not culled, have a value and have limits are marked; a culled
            // value is never shown as outside.
            const bool outside = p != nullptr && series.limits && !e.culled &&
                                 !WithinLimit(p->value, *series.limits);
            const int decimals = DescribeQuantity(series.quantity).decimals;
            // An entry without a value of this quantity gets an empty cell, so the columns stay
            // aligned.
            table += std::string("<td class=\"number") + (outside ? " outside" : "") + "\">" +
                     (p != nullptr ? EscapeHtml(xray::Fixed(p->value, decimals)) : "") + "</td>";
        }
        table += "</tr>\n";
    }
    return table + "</tbody>\n</table>\n";
}

}  // namespace

std::string TimeText(const std::string& iso) {
    // A time ending in 'Z' is cut to its date. Otherwise "YYYY-MM-DDThh:mm:ss" becomes "YYYY-MM-DD
    // hh:mm:ss", and shorter text is returned unchanged.
    std::string text = iso;
    if (!text.empty() && text.back() == 'Z')
        return text.substr(0, 10);
    if (text.size() > 10 && text[10] == 'T')
        text[10] = ' ';
    return text;
}

std::string SigmaText(double sigmas) {
    char text[32];
    // For example, -0.04 prints "-0.0 σ from the mean"; the explicit sign keeps the direction
    // visible.
    std::snprintf(text, sizeof text, "%+.1f", sigmas);
    return std::string(text) + " \u03C3 from the mean";
}

std::string SummaryLine(const QcReport& report) {
    int culled = 0;
    for (const QcEntry& e : report.entries)
        culled += e.culled ? 1 : 0;
    // Culled entries still count toward the total; the range runs from the first to the last entry
    // in the stored order.
    std::string text = std::to_string(report.entries.size()) +
                       (report.entries.size() == 1 ? " entry" : " entries");
    if (culled > 0)
        text += " (" + std::to_string(culled) + " culled)";
    if (!report.entries.empty())
        text += ", acquired " + TimeText(report.entries.front().acquired) + " to " +
                TimeText(report.entries.back().acquired);
    return "<p class=\"subtitle\">" + EscapeHtml(text) + "</p>\n";
}

std::string VerdictBox(const QcReport& report) {
    // Without a check there is nothing to report, so the box asks for limits instead.
    if (!report.check)
        return StatusBox("unchecked",
                         "<p><strong>No check yet.</strong> Set control limits for this "
                         "detector to check its entries.</p>");
    const std::string entry = CheckedEntryLine(*report.check);
    int checked = 0;
    std::string outside;
    for (const QcStanding& s : report.standings) {
        // Standings without limits or left unchecked count neither as checked nor as outside.
        if (!s.check || s.check->status == QcStatus::kUnchecked)
            continue;
        ++checked;
        if (s.check->status == QcStatus::kOutside)
            outside += "<li>" + EscapeHtml(OutsideText(s)) + "</li>\n";
    }
    const std::string heading = HeadingForLimits(report);
    const std::string forecast =
        heading.empty() ? "" : "<p>Heading for a limit:</p>\n<ul>\n" + heading + "</ul>";
    // When no quantity was checked, the forecast is dropped along with the verdict.
    if (checked == 0)
        return StatusBox("unchecked", entry + "<p>No quantity has control limits.</p>");
    if (outside.empty())
        return StatusBox("within", entry + "<p>Within control limits: all " +
                                       std::to_string(checked) + " checked quantities.</p>\n" +
                                       forecast);
    return StatusBox("outside", entry +
                                    "<p><span class=\"outside\">Outside control limits:</span>"
                                    "</p>\n<ul>\n" +
                                    outside + "</ul>\n" + forecast);
}

std::string StandingTable(const QcReport& report) {
    std::string table =
        "<table class=\"compact standing\">\n<thead><tr><th>Quantity</th>"
        "<th class=\"number\">Latest</th><th>Limits</th><th>Status</th>"
        "<th class=\"number\">From the mean</th><th class=\"number\">Trend per " +
        std::to_string(static_cast<int>(kTrendDays)) + " days</th></tr></thead>\n<tbody>\n";
    std::vector<std::string> limitNotes, trendNotes;
    for (const QcStanding& s : report.standings) {
        const QcLimit* limit = LimitOf(report.limits, s.quantity);
        // A quantity without a limit adds an empty note, which stops the limit notes from being
        // shared.
        limitNotes.push_back(limit ? LimitBasisText(*limit) : "");
        // Trend notes are collected only from rows that can show one, so a row with a limit date
        // or no slope does not stop the others from sharing.
        if (s.trend.slope && !s.trend.limitDay)
            trendNotes.push_back(TrendNote(s.trend));
    }
    const RowNotes limits = RowNotes::Of(limitNotes), trends = RowNotes::Of(trendNotes);
    for (const QcStanding& s : report.standings)
        table += StandingRow(s, report, limits, trends);
    table += "</tbody>\n</table>\n";
    // A shared note is printed once under the table, because StandingRow left it out of every row.
    if (limits.shared)
        table += "<p class=\"note\">" + EscapeHtml("Limits: " + limits.text + ".") + "</p>\n";
    if (trends.shared)
        table += "<p class=\"note\">" +
                 EscapeHtml("Trends: weighted least squares over the " + trends.text + ".") +
                 "</p>\n";
    return table;
}

std::string LimitBasisText(const QcLimit& limit) {
    // An empty setAt adds no date; otherwise it is appended after a space.
    const std::string set = limit.setAt.empty() ? "" : " " + TimeText(limit.setAt);
    // Any source other than "baseline" is reported as set by hand.
    if (limit.source != "baseline")
        return "set by hand" + set;
    const size_t count = limit.baselineEntries.size();
    return "baseline of " + std::to_string(count) + (count == 1 ? " entry, " : " entries, ") +
           TimeText(limit.baselineFrom).substr(0, 10) + " to " +
           TimeText(limit.baselineTo).substr(0, 10) + (set.empty() ? "" : "; set" + set);
}

std::string ReferenceSection(const QcReport& report, int level) {
    std::string html = Heading(level, "Contamination reference");
    const QcEntry* reference = report.Reference();
    if (reference == nullptr)
        return html +
               "<p>No reference entry yet: the first entry whose evaluations all pass "
               "becomes it.</p>\n";
    html += "<table class=\"facts\">\n" +
            FactsRow("Entry", EscapeHtml(std::to_string(reference->id) +
                                         (reference->culled ? " (culled)" : ""))) +
            FactsRow("Acquired", EscapeHtml(TimeText(reference->acquired))) +
            FactsRow("File", "<span class=\"path\">" + EscapeHtml(reference->file) + "</span>") +
            "</table>\n";
    return html +
           "<p>The contamination layers of every other entry are measured against "
           "it.</p>\n";
}

std::string EventSection(const QcReport& report, int level) {
    std::string html = Heading(level, "Service events");
    if (report.events.empty())
        return html + "<p>None recorded.</p>\n";
    html +=
        "<table class=\"compact\">\n<thead><tr><th>Event</th><th>At</th><th>What happened</th>"
        "</tr></thead>\n<tbody>\n";
    for (const QcEvent& e : report.events)
        html += "<tr><td>" + EscapeHtml(std::to_string(e.id)) + "</td><td>" +
                EscapeHtml(TimeText(e.at)) + "</td><td>" + EscapeHtml(e.note) + "</td></tr>\n";
    return html + "</tbody>\n</table>\n";
}

std::string ChartFigures(const QcReport& report, const std::vector<ControlSeries>& charts) {
    std::string html;
    for (const ControlSeries& series : charts) {
        const xray::NumberInfo d = DescribeQuantity(series.quantity);
        html += "<figure>";
        try {
            // Each chart is drawn alone. A PlotError from one chart puts its message in that
            // figure and lets the others still draw. The lambda holds `series` and `d` by
            // reference, which lasts because DrawInlineSvg is called inside the loop iteration.
            html += DrawInlineSvg(
                [&](const std::string& path, PictureFormat format, PictureSize size) {
                    DrawControlCharts({series}, report.detector + ": " + d.label, path, format,
                                      size);
                },
                ControlChartSize(1), "Control chart of " + d.label + " for " + report.detector);
        } catch (const PlotError& error) {
            html += ErrorParagraph("No chart of " + d.label + ": " + error.what());
        }
        html += "</figure>\n";
    }
    return html;
}

std::string EntrySection(const QcReport& report, int level) {
    std::string html = Heading(level, "Entries") + EntryTable(report);
    // The value table is skipped when no quantity has values, since it would have no columns past
    // Entry.
    if (!report.charts.empty())
        html += Heading(level + 1, "Tracked values") + ValueTable(report);
    return html;
}

}  // namespace xrayutils
