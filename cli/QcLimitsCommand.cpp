// `xrayutils qc limits --detector NAME [--baseline N | --from DATE --to DATE |
// --set QUANTITY=LOW:HIGH...] [--json]`: sets control limits from a baseline or explicitly,
// and prints the detector's current limits.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>

#include "cli/Command.h"
#include "cli/QcCommands.h"
#include "qc/QcControl.h"
#include "record/IsoTime.h"

namespace xrayutils {

namespace {

// A whole text as a number, or nothing.
std::optional<double> NumberOf(const std::string& text) {
    // Empty text is no number, and this is what marks an open side in ParseSetting.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be read, so "1.5x" stops at 'x' and gives nothing; strtod does skip
    // leading blanks, so " 2" gives 2.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// QUANTITY=LOW:HIGH, QUANTITY=:HIGH or QUANTITY=LOW:
QcLimit ParseSetting(const std::string& setting) {
    const size_t equals = setting.find('=');
    // The colon is searched for from the '=' onward, so only one after it counts; for "Q=0.5:",
    // equals is 1 and colon is 5.
    const size_t colon = setting.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos)
        throw UsageError("--set takes QUANTITY=LOW:HIGH, QUANTITY=:HIGH or QUANTITY=LOW:, not \"" +
                         setting + "\"");
    // For "Q=0.5:", the low text is "0.5" and the high text is empty, which is a limit open above.
    const std::string lowText = setting.substr(equals + 1, colon - equals - 1);
    const std::string highText = setting.substr(colon + 1);
    const std::optional<double> low = NumberOf(lowText);
    const std::optional<double> high = NumberOf(highText);
    // A side that is written must be wholly a number, and at least one side must be written, so
    // "Q=:" and "Q=a:1" are both refused.
    if ((!lowText.empty() && !low) || (!highText.empty() && !high) || (!low && !high))
        throw UsageError("--set takes QUANTITY=LOW:HIGH, QUANTITY=:HIGH or QUANTITY=LOW:, not \"" +
                         setting + "\"");
    return SetLimit(setting.substr(0, equals), low, high);
}

// "first 5 entries, A to B", "from DATE to DATE (5 entries, A to B)" or "since event 3 (5
// entries, A to B)".
std::string BasisOf(const std::vector<QcEntry>& baseline, std::optional<size_t> first,
                    const std::string& from, const std::string& to) {
    // This needs a non-empty baseline, and BaselineOf throws before calling it when the baseline
    // is empty; the span runs from its first entry to its last in the baseline's order.
    const std::string span = baseline.front().acquired + " to " + baseline.back().acquired;
    // With --baseline N, N equals the baseline's size, since BaselineOf stops taking entries at N
    // and refuses fewer.
    if (first)
        return "first " + std::to_string(*first) + " entries, " + span;
    const std::string count = std::to_string(baseline.size()) + " entries, " + span;
    return "from " + from + (to.empty() ? "" : " to " + to) + " (" + count + ")";
}

// The quantities asked for that a new baseline gave no limits, which keep what they had.
void WriteUncovered(std::ostream& out, const std::vector<QcLimit>& limits,
                    const std::vector<std::string>& asked) {
    std::string uncovered;
    for (const QcQuantity& quantity : QcTrackedQuantities()) {
        bool covered = false;
        for (const QcLimit& limit : limits)
            covered |= limit.quantity == quantity.name;
        // With no --quantity given, every tracked quantity counts as asked for.
        const bool wanted =
            asked.empty() || std::find(asked.begin(), asked.end(), quantity.name) != asked.end();
        if (wanted && !covered)
            uncovered += (uncovered.empty() ? "" : ", ") + quantity.name;
    }
    if (!uncovered.empty())
        out << "The baseline has fewer than " << kMinimumQuantityValues << " values of "
            << uncovered << "; their limits are left as they were.\n";
}

class QcLimitsCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("limits");
        command.description("set a detector's control limits, or print them");
        command.footer(
            "From a baseline (the first N entries that are not culled and whose evaluations "
            "passed, N at least 5, or those acquired from one date, or from an event, to "
            "another or to the latest): each tracked quantity's mean -+ 3 s, s being the "
            "larger of the values' standard deviation and the mean of their own 1-sigma "
            "counting errors. --quantity limits only the quantities named; the others keep "
            "theirs. --set gives one quantity's limits by hand, like a vendor's tolerance: "
            "LOW:HIGH, or one side, :HIGH or LOW:, checked on its side only; such limits have "
            "no mean. For each quantity the latest setting wins. Without these options the "
            "current limits are printed. --json prints [{\"quantity\", \"low\", \"high\", "
            "\"mean\", \"s\", \"source\": {\"baseline\": {\"entries\", \"from\", \"to\"}} or "
            "{\"set\": TIME}}]. Tracked quantities: " +
            QuantityList() + ".");
        AddDetectorOption(command, fDetector);
        CLI::Option* baseline =
            command.add_option("--baseline", fBaseline, "limits from the first N entries")
                ->type_name("N");
        CLI::Option* from = command
                                .add_option("--from", fFrom,
                                            "limits from the entries acquired from DATE, or "
                                            "since the event ID")
                                ->type_name("DATE|event:ID");
        CLI::Option* to =
            command.add_option("--to", fTo, "... up to DATE (a day counts whole; default: all)")
                ->type_name("DATE");
        CLI::Option* quantity =
            command.add_option("--quantity", fQuantities, "only this quantity (may be repeated)")
                ->type_name("QUANTITY");
        CLI::Option* set =
            command.add_option("--set", fSettings, "one quantity's limits (may be repeated)")
                ->type_name("QUANTITY=LOW:HIGH");
        command.add_flag("--json", fJson, "print the limits as JSON");
        // --to needs --from, --baseline shuts out --from and --set, and --set shuts out --from and
        // --quantity, so --quantity pairs only with --baseline or --from.
        to->needs(from);
        baseline->excludes(from)->excludes(set);
        set->excludes(from)->excludes(quantity);
    }

    int Run(const QcContext& context) override {
        // These usage checks come before the store is opened, so a wrong command line changes
        // nothing.
        if (fBaseline && *fBaseline < kMinimumBaselineEntries)
            throw UsageError("--baseline needs at least " +
                             std::to_string(kMinimumBaselineEntries) + " entries");
        if (!fQuantities.empty() && !fBaseline && fFrom.empty())
            throw UsageError("--quantity goes with --baseline or --from");
        std::vector<QcLimit> settings;
        // Every setting is parsed before the store is opened, so one malformed setting means none
        // are saved.
        for (const std::string& setting : fSettings)
            settings.push_back(ParseSetting(setting));
        // This is called for the check it makes on each name, and its result is not used.
        for (const std::string& quantity : fQuantities)
            QcQuantityIndex(quantity);
        // Only a baseline or settings open the store for writing, and printing alone only reads.
        const bool changes = fBaseline || !fFrom.empty() || !fSettings.empty();
        const std::unique_ptr<QcStore> store =
            context.Open(changes ? QcStore::Access::kWrite : QcStore::Access::kRead);
        std::ostream& out = context.out;
        if (changes) {
            // With --set, the parsed settings are saved; otherwise the limits come from a
            // baseline.
            const std::vector<QcLimit> limits = fSettings.empty() ? BaselineOf(*store) : settings;
            store->SaveLimits(fDetector, limits);
            // The note on uncovered quantities is left out with --json so the output stays JSON,
            // and it is skipped for --set, which covers only the quantities it names.
            if (!fJson && fSettings.empty())
                WriteUncovered(out, limits, fQuantities);
        }
        // The limits are read back after saving, so what is printed is what the store holds.
        const std::vector<QcLimit> current = store->Limits(fDetector);
        if (fJson) {
            out << LimitsJson(current).dump(2) << "\n";
        } else {
            out << "Control limits of detector " << fDetector << ":\n";
            WriteLimitsTable(out, current);
        }
        return kSuccess;
    }

  private:
    static std::string QuantityList() {
        std::string list;
        for (const QcQuantity& quantity : QcTrackedQuantities())
            list += (list.empty() ? "" : ", ") + quantity.name;
        return list;
    }

    std::vector<QcLimit> BaselineOf(QcStore& store) const {
        const std::string from = FromTime(store);
        // A --to day alone is widened to its end, so entries acquired during that day are
        // included.
        const std::string to = fTo.empty() ? std::string() : Bound(fTo, true);
        // The times are compared as text, which orders them by time when both are in the same
        // fixed-width form.
        if (!to.empty() && from > to)
            throw UsageError("--from " + fFrom + " lies after --to " + fTo);
        std::vector<QcEntry> baseline;
        // Candidates are taken in the order BaselineCandidates gives them, and each accepted entry
        // is moved into the baseline.
        for (QcEntry& entry : BaselineCandidates(LoadEntries(store, fDetector)))
            if (InBaseline(entry, baseline.size(), from, to))
                baseline.push_back(std::move(entry));
        if (fBaseline && baseline.size() < *fBaseline)
            throw QcError("detector " + fDetector + " has " + std::to_string(baseline.size()) +
                          " entries that are not culled and whose evaluations passed; a "
                          "baseline of " +
                          std::to_string(*fBaseline) + " needs " + std::to_string(*fBaseline));
        if (baseline.empty())
            throw QcError("detector " + fDetector +
                          " has no entries that are not culled and whose evaluations passed "
                          "from " +
                          fFrom + (fTo.empty() ? "" : " to " + fTo));
        return BaselineLimits(baseline, BasisOf(baseline, fBaseline, fFrom, fTo), fQuantities);
    }

    // Whether an entry belongs to the baseline, `taken` entries being in already.
    bool InBaseline(const QcEntry& entry, size_t taken, const std::string& from,
                    const std::string& to) const {
        // With --baseline, the dates play no part and the first N candidates are taken.
        if (fBaseline)
            return taken < *fBaseline;
        // Both ends are inclusive: an empty `from` is below any text, and an empty `to` leaves the
        // end open.
        return entry.acquired >= from && (to.empty() || entry.acquired <= to);
    }

    // The time --from stands for: a date, or the time of the event it names.
    std::string FromTime(QcStore& store) const {
        if (fFrom.empty())
            return "";
        const std::string prefix = "event:";
        // rfind from position 0 tests only whether the text starts with "event:".
        if (fFrom.rfind(prefix, 0) != 0)
            return Bound(fFrom, false);
        const std::string id = fFrom.substr(prefix.size());
        // The id is compared as text, so "event:03" does not match event 3.
        for (const QcEvent& event : store.Events(fDetector))
            if (std::to_string(event.id) == id)
                return event.at;
        throw QcError("detector " + fDetector + " has no event " + id +
                      " (\"xrayutils qc events --detector " + fDetector + "\" lists them)");
    }

    // The acquisition time a --from or --to date stands for; a day alone runs to its end.
    static std::string Bound(const std::string& date, bool end) {
        const std::optional<xray::CalendarTime> time = ParseIsoTime(date);
        if (!time)
            throw UsageError("a date is YYYY-MM-DD or YYYY-MM-DDThh:mm[:ss], not \"" + date + "\"");
        const std::string text = IsoTimeText(*time);
        // A day alone, used as an end bound, becomes its date, the 'T' and 23:59:60, which is at
        // or after every time that day; other bounds keep IsoTimeText's form.
        return end && IsIsoDay(date) ? text.substr(0, 11) + "23:59:60" : text;
    }

    std::string fDetector;
    // This is empty when --baseline is not given, which is how Run and InBaseline tell that case
    // apart from a count.
    std::optional<size_t> fBaseline;
    std::string fFrom;
    std::string fTo;
    std::vector<std::string> fQuantities;
    std::vector<std::string> fSettings;
    bool fJson = false;
};

}  // namespace

std::unique_ptr<QcSubcommand> MakeQcLimitsCommand() {
    return std::make_unique<QcLimitsCommand>();
}

}  // namespace xrayutils
