// `xrayutils qc add --detector NAME [--thickness NM] [--acquired ISO-DATE] [--note TEXT]
// [--new-conditions] FILE...`: evaluates each spectrum file as the module does and records it
// in the detector's history, one transaction per entry, printing one line per file. Only the
// detector's own NiOx test spectra enter (QcAdmission.h); the others are refused with why.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

#include "cli/Command.h"
#include "cli/QcCommands.h"
#include "qc/QcAdmission.h"
#include "record/IsoTime.h"
#include "record/Parallel.h"

namespace xrayutils {

namespace {

// Files evaluated together on every core before they are recorded, so that a long batch
// records as it goes.
constexpr size_t kBatch = 16;

// The evaluations that failed, by their record keys, with their messages.
std::string FailedEvaluations(const Json& record) {
    // Builds "a (x), b (y)" from the record's "errors" object; the result is empty when that
    // object has no members.
    std::string failed;
    for (const auto& [key, message] : record["errors"].items())
        failed += (failed.empty() ? "" : ", ") + key + " (" + message.get<std::string>() + ")";
    return failed;
}

// The entry whose conditions a new one is held against: the latest recorded whose
// evaluations passed, else the latest recorded; none for a new detector.
const QcEntry* ConditionsOf(const std::vector<QcEntry>& entries) {
    // Entries are compared by id, not by position: with ids 3 (passed) and 5 (failed) it returns
    // 3; with only failed entries it returns the highest id; with no entries, null.
    const QcEntry* latest = nullptr;
    const QcEntry* latestPassed = nullptr;
    for (const QcEntry& e : entries) {
        if (latest == nullptr || e.id > latest->id)
            latest = &e;
        if (e.Passed() && (latestPassed == nullptr || e.id > latestPassed->id))
            latestPassed = &e;
    }
    return latestPassed != nullptr ? latestPassed : latest;
}

class QcAddCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("add");
        command.description("evaluate NiOx spectra and record them in a detector's history");
        command.footer(
            "Evaluates each FILE exactly as the module does (all seven evaluations; the solid "
            "angle and the efficiencies with --thickness) and records it: acquisition time, "
            "channels and calibration, acquisition values, every result with its errors and "
            "every evaluation's error. The acquisition time comes from the file's DATE and "
            "TIME; a file without them needs --acquired. A file is refused when it is not an "
            "EDS spectrum, when its channel data end before NPOINTS or hold something that is "
            "not a number, or when its beam voltage, channel count or channel width differ "
            "from the detector's entries (--new-conditions records it anyway, after an "
            "intended change). A spectrum whose evaluations fail is recorded, but never "
            "enters a baseline or becomes the reference; the first entry whose evaluations "
            "all pass becomes the detector's contamination reference. A spectrum the detector "
            "already has (same acquisition time and channels) is not added again. Exit status "
            "0 when every file was recorded or already there, 1 when any was not (the others "
            "are recorded).");
        AddDetectorOption(command, fDetector, "the detector the spectra were taken with");
        command
            .add_option("--thickness", fThickness,
                        "NiOx film thickness in nm, for the solid angle and the efficiencies")
            ->type_name("NM");
        command
            .add_option("--acquired", fAcquired,
                        "acquisition time in place of the file's DATE and TIME (one FILE): "
                        "YYYY-MM-DD[Thh:mm[:ss]]")
            ->type_name("ISO-DATE");
        command.add_option("--note", fNote, "a note kept with each entry")->type_name("TEXT");
        command.add_flag("--new-conditions", fNewConditions,
                         "record spectra taken under other conditions than the detector's "
                         "entries (beam voltage, channels), after an intended change");
        command.add_option("FILE", fFiles, "EMSA/MAS spectrum files")->type_name("")->required();
    }

    int Run(const QcContext& context) override {
        // --acquired is parsed before the store is opened, so a malformed time fails without
        // touching the store.
        const std::optional<std::string> acquired = AcquiredOption();
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kWrite);
        // Loaded once. Record appends each new entry, so later files of the same run are checked
        // against it too.
        fEntries = KnownEntries(*store);
        const xray::NiOxSelection selection = QcSelection(fThickness);
        bool failed = false;
        // Files go in batches of kBatch: 40 files run as 16, 16 and 8.
        for (size_t first = 0; first < fFiles.size(); first += kBatch) {
            const size_t count = std::min(kBatch, fFiles.size() - first);
            std::vector<SpectrumEvaluation> evaluations(count);
            // Evaluation runs in parallel, while recording stays on this thread in file order, so
            // the store is only written from one thread.
            ForEachInParallel(count, [&](size_t k) {
                evaluations[k] = EvaluateSpectrumFile(fFiles[first + k], selection, fThickness);
            });
            for (const SpectrumEvaluation& e : evaluations) {
                // A refused file marks the run failed but does not stop the remaining files.
                failed |= !Record(*store, e, acquired, context.out);
                // A flush after each file makes progress appear while later batches are still
                // being evaluated.
                context.out.flush();
            }
        }
        return failed ? kFailure : kSuccess;
    }

  private:
    std::optional<std::string> AcquiredOption() const {
        if (fAcquired.empty())
            return std::nullopt;
        const std::optional<xray::CalendarTime> time = ParseIsoTime(fAcquired);
        if (!time)
            throw UsageError(
                "--acquired takes a time as YYYY-MM-DD, YYYY-MM-DDThh:mm or "
                "YYYY-MM-DDThh:mm:ss, not \"" +
                fAcquired + "\"");
        // One acquisition time cannot serve several files.
        if (fFiles.size() != 1)
            throw UsageError("--acquired goes with one FILE");
        // The time is stored as IsoTimeText renders it, not as typed.
        return IsoTimeText(*time);
    }

    // The detector's entries so far; none for a new detector.
    std::vector<QcEntry> KnownEntries(QcStore& store) const {
        // Entries are only requested when the name is among the store's detectors; otherwise the
        // list starts empty.
        for (const QcDetector& d : store.Detectors())
            if (d.name == fDetector)
                return store.Entries(fDetector);
        return {};
    }

    // Records one evaluated file and prints its line; returns whether it is in the history.
    bool Record(QcStore& store, const SpectrumEvaluation& e,
                const std::optional<std::string>& acquiredOption, std::ostream& out) {
        const std::string& file = e.spectrum.file;
        // A non-empty problem refuses the file before anything else is checked, and the message is
        // printed.
        const std::string problem = SpectrumProblem(e.spectrum);
        if (!problem.empty()) {
            out << file << ": not recorded: " << problem << "\n";
            return false;
        }
        const Json fileTime = AcquiredOf(e.spectrum.record);
        // --acquired takes precedence over the file's DATE and TIME; without either, the file is
        // refused.
        if (!acquiredOption && !fileTime.is_string()) {
            out << file
                << ": not recorded: the file has no acquisition time (DATE and TIME); "
                   "give it with --acquired\n";
            return false;
        }
        QcEntry entry = NewQcEntry(
            fDetector, acquiredOption ? *acquiredOption : fileTime.get<std::string>(), fNote, e);
        const QcEntry* earlier = ConditionsOf(fEntries);
        // A first entry of a detector has nothing to compare with, so it never counts as a change
        // of conditions.
        const std::string change = earlier != nullptr ? ConditionsChange(entry, *earlier) : "";
        // With --new-conditions a change is let through, but it is still reported on the entry's
        // line.
        if (!change.empty() && !fNewConditions) {
            out << file << ": not recorded: " << change
                << "; after an intended change, record it with --new-conditions and set the "
                   "limits again\n";
            return false;
        }
        QcAddOutcome outcome;
        try {
            outcome = store.Add(entry);
        } catch (const SqliteError& error) {
            out << file << ": not recorded: " << error.what() << "\n";
            return false;
        }
        if (!outcome.added) {
            out << file << ": already recorded as entry " << outcome.id << " of detector "
                << fDetector << "\n";
            // A duplicate counts as recorded, so it does not make the exit status 1.
            return true;
        }
        WriteRecorded(out, entry, outcome, change);
        // The stored id is taken from the outcome; the entry is then appended so that later files
        // of this run see it in ConditionsOf.
        entry.id = outcome.id;
        fEntries.push_back(std::move(entry));
        return true;
    }

    void WriteRecorded(std::ostream& out, const QcEntry& entry, const QcAddOutcome& outcome,
                       const std::string& change) const {
        // The new-detector line is printed before the entry's own line.
        if (outcome.newDetector)
            out << "new detector " << fDetector << "\n";
        out << entry.file << ": entry " << outcome.id << " of detector " << fDetector
            << ", acquired " << entry.acquired;
        if (outcome.becameReference)
            out << "; it is the detector's contamination reference";
        if (!entry.Passed())
            out << "; failed: " << FailedEvaluations(entry.record)
                << "; it stays out of baselines and cannot be the reference";
        if (!change.empty())
            out << "; new conditions (" << change << "): set the limits again";
        out << "\n";
    }

    std::string fDetector;
    std::optional<double> fThickness;
    std::string fAcquired;
    std::string fNote;
    bool fNewConditions = false;
    std::vector<std::string> fFiles;
    std::vector<QcEntry> fEntries;  // the detector's, with those recorded by this command
};

}  // namespace

std::unique_ptr<QcSubcommand> MakeQcAddCommand() {
    return std::make_unique<QcAddCommand>();
}

}  // namespace xrayutils
