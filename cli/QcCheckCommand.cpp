// `xrayutils qc check --detector NAME [--all] [--json]`: the latest entry that is not culled
// (or every such entry) against the detector's control limits, with each quantity's trend as
// of that entry; exit status 3 when any quantity lies outside them, so a scheduled job can
// raise an alarm.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iomanip>

#include "cli/Command.h"
#include "cli/QcCommands.h"
#include "qc/QcControl.h"
#include "qc/QcTrend.h"

namespace xrayutils {

namespace {

// One entry's check with the trends as they stood when it was acquired.
struct DatedCheck {
    QcEntryCheck check;
    std::vector<QcTrend> trends;
};

// "+2.3 σ" padded to `width` letters; the stream would count σ's two bytes as two.
std::string Sigmas(const QcQuantityCheck& c, size_t width) {
    // Without a sigma value, a "-" is padded to the full width; width must be at least 1.
    if (!c.sigmasFromMean)
        return "-" + std::string(width - 1, ' ');
    char text[32];
    // "%+.1f" always shows the sign: 2.34 becomes "+2.3", -0.05 becomes "-0.1".
    std::snprintf(text, sizeof text, "%+.1f", *c.sigmasFromMean);
    const std::string number = text;
    // The padding counts the number, a space and σ as size + 2 letters: "+2.3" at width 11 gets 5
    // spaces. At least one space is kept when the text is wider.
    return number + " \xCF\x83" +
           std::string(width > number.size() + 2 ? width - number.size() - 2 : 1, ' ');
}

// The trends of every quantity over the entries up to `last` and the events before it. The
// entries are copied without their spectra and records, which a trend does not read.
std::vector<QcTrend> TrendsAsOf(const std::vector<QcEntry>& entries, size_t last,
                                const std::vector<QcLimit>& limits,
                                const std::vector<QcEvent>& events) {
    std::vector<QcEntry> upTo(last + 1);
    // Only acquired, culled and values are copied; the rest stays default.
    for (size_t k = 0; k <= last; ++k) {
        upTo[k].acquired = entries[k].acquired;
        upTo[k].culled = entries[k].culled;
        upTo[k].values = entries[k].values;
    }
    std::vector<QcEvent> before;
    // Events at or before the checked entry's acquisition time count, so later events do not reset
    // an earlier entry's trend.
    for (const QcEvent& event : events)
        if (event.at <= entries[last].acquired)
            before.push_back(event);
    return ComputeTrends(upTo, limits, before);
}

std::string Verdict(const QcQuantityCheck& c) {
    switch (c.status) {
        case QcStatus::kWithin:
            return "within";
        case QcStatus::kOutside:
            // OUTSIDE without a value carries the reason, as when the quantity's evaluation
            // failed.
            return c.value ? "OUTSIDE" : "OUTSIDE: " + c.reason;
        case QcStatus::kUnchecked:
            break;
    }
    // kUnchecked, and any status the switch does not return for, ends up here with its reason.
    return "unchecked: " + c.reason;
}

// A line per quantity that has a trend; those without are named together.
void WriteTrends(std::ostream& out, const std::vector<QcTrend>& trends) {
    std::string lines, without;
    for (size_t q = 0; q < trends.size(); ++q) {
        // Indexing QcTrackedQuantities by q relies on the trends being in that same order.
        if (trends[q].slope)
            lines += "  " + trends[q].quantity + ": " +
                     TrendText(trends[q], QcTrackedQuantities()[q].info.unit) + " (" +
                     TrendWindowText(trends[q]) + ")\n";
        else if (trends[q].entries > 0)
            without += (without.empty() ? "" : ", ") + trends[q].quantity;
    }
    const std::string needs = "a trend needs " + std::to_string(kMinimumTrendEntries) +
                              " entries since the end of the baseline or the last event";
    if (lines.empty()) {
        out << "Trends: none yet; " << needs << "\n";
        return;
    }
    out << "Trends:\n" << lines;
    if (!without.empty())
        out << "  none yet of " << without << "; " << needs << "\n";
}

void WriteCheck(std::ostream& out, const std::string& detector, const QcEntryCheck& check) {
    out << "Entry " << check.entry << " of detector " << detector << ", acquired " << check.acquired
        << ": " << (check.withinLimits ? "within the control limits" : "OUTSIDE the control limits")
        << "\n";
    // The header and the rows share the 38 and 13 letter column widths.
    out << std::left << std::setw(38) << "quantity" << std::setw(13) << "value" << std::setw(13)
        << "low" << std::setw(13) << "high"
        << "from mean\n";
    for (const QcQuantityCheck& c : check.quantities) {
        // A quantity without a limit shows empty low and high cells.
        const std::optional<double> low =
            c.limit ? std::optional<double>(c.limit->low) : std::nullopt;
        const std::optional<double> high =
            c.limit ? std::optional<double>(c.limit->high) : std::nullopt;
        out << std::setw(38) << c.quantity << std::setw(13) << TableNumber(c.value) << std::setw(13)
            << TableNumber(low) << std::setw(13) << TableNumber(high) << Sigmas(c, 11) << Verdict(c)
            << "\n";
    }
}

class QcCheckCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("check");
        command.description("check the latest entry against the control limits");
        command.footer(
            "Checks the latest entry that is not culled (or with --all every such entry) "
            "against the detector's control limits: each tracked quantity's value, limits, "
            "whether it lies within them and how many sigma it lies from the mean. Quantities "
            "without limits are unchecked. A quantity whose evaluation failed counts as "
            "outside. Then each quantity's trend per 30 days (weighted least squares over the "
            "entries since the end of its baseline or the last event, whichever is later, at "
            "least 4) with its 1-sigma error, and, where it lies more than 2 sigma from zero, "
            "when at that rate it reaches a limit. --json prints {\"entry\", \"acquired\", "
            "\"within_limits\", \"quantities\": [{\"quantity\", \"value\", \"low\", \"high\", "
            "\"within\", \"sigmas_from_mean\", \"trend_per_30_days\", "
            "\"trend_error_per_30_days\", \"limit_reached_around\"}]} (an array of them with "
            "--all). Exit status 0 when every checked quantity is within its limits, 3 when "
            "any is outside, 1 on errors.");
        AddDetectorOption(command, fDetector);
        command.add_flag("--all", fAll, "check every entry that is not culled");
        command.add_flag("--json", fJson, "print the check as JSON");
    }

    int Run(const QcContext& context) override {
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kRead);
        const std::vector<QcEntry> entries = LoadEntries(*store, fDetector);
        const std::vector<QcLimit> limits = store->Limits(fDetector);
        // Without limits nothing can be checked, so the command stops before reading any entries'
        // checks.
        if (limits.empty())
            throw QcError("detector " + fDetector +
                          " has no control limits; set them from a baseline with \"xrayutils "
                          "qc limits --detector " +
                          fDetector +
                          " --baseline N\" (or --from DATE --to DATE), or one quantity's with "
                          "\"--set QUANTITY=LOW:HIGH\"");
        std::vector<size_t> checked;
        for (size_t k = 0; k < entries.size(); ++k)
            if (!entries[k].culled)
                checked.push_back(k);
        if (checked.empty())
            throw QcError("detector " + fDetector + " has no entries that are not culled");
        // Only the last non-culled index is kept: [0, 2, 5] becomes [5].
        if (!fAll)
            checked.erase(checked.begin(), checked.end() - 1);
        const std::vector<QcEvent> events = store->Events(fDetector);
        std::vector<DatedCheck> checks;
        bool within = true;
        for (const size_t k : checked) {
            checks.push_back(
                DatedCheck{CheckEntry(entries[k], limits), TrendsAsOf(entries, k, limits, events)});
            // One entry outside its limits makes the whole run exit with kOutsideLimits.
            within &= checks.back().check.withinLimits;
        }
        Write(context.out, checks);
        return within ? kSuccess : kOutsideLimits;
    }

  private:
    void Write(std::ostream& out, const std::vector<DatedCheck>& checks) const {
        if (fJson) {
            Json all = Json::array();
            for (const DatedCheck& c : checks)
                all.push_back(CheckJson(c.check, c.trends));
            // Without --all, checks holds one element, printed as a single object rather than an
            // array.
            out << (fAll ? all : all[0]).dump(2) << "\n";
            return;
        }
        for (size_t k = 0; k < checks.size(); ++k) {
            // A blank line separates the checks of successive entries.
            if (k > 0)
                out << "\n";
            WriteCheck(out, fDetector, checks[k].check);
            WriteTrends(out, checks[k].trends);
        }
    }

    std::string fDetector;
    bool fAll = false;
    bool fJson = false;
};

}  // namespace

std::unique_ptr<QcSubcommand> MakeQcCheckCommand() {
    return std::make_unique<QcCheckCommand>();
}

}  // namespace xrayutils
