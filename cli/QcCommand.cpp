// `xrayutils qc [--db PATH] COMMAND`: the detector-QC history, and its small sub-commands
// `detectors`, `reference` and `cull`.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "cli/Command.h"
#include "cli/QcCommands.h"
#include "port/Platform.h"
#include "qc/QcControl.h"
#include "record/IsoTime.h"

namespace xrayutils {

namespace {

// The `qc` command: it owns one object per sub-command, declares each on its own CLI11 sub-command
// and hands the shared QcContext to the one that was parsed.
class QcCommand : public Command {
  public:
    QcCommand() {
        // This order is the order in which Declare adds the sub-commands, and Run matches
        // fCommands[k] with the k-th declared sub-command by index alone, so both lists must stay
        // in step.
        for (auto make : {MakeQcAddCommand, MakeQcListCommand, MakeQcDetectorsCommand,
                          MakeQcReferenceCommand, MakeQcCullCommand, MakeQcLimitsCommand,
                          MakeQcCheckCommand, MakeQcEventCommand, MakeQcEventsCommand})
            fCommands.push_back(make());
#ifdef XRAY_WITH_PICTURES
        // These are appended after the others, so the index pairing with the declared sub-commands
        // holds whether or not these two are built.
        fCommands.push_back(MakeQcChartCommand());
        fCommands.push_back(MakeQcReportCommand());
#endif
    }

    void Declare(CLI::App& command) override {
        command.name("qc");
        command.description("keep a detector's NiOx QC history: entries, control limits, alarms");
        command.footer(
            "Records evaluated NiOx test spectra per detector in an SQLite database, sets "
            "control limits for the tracked quantities and checks new entries against them. "
            "The database is PATH, or $XDG_DATA_HOME/xrayutils/qc.sqlite (else "
            "~/.local/share/xrayutils/qc.sqlite), made on first use. Exit status 0 on "
            "success, 1 on errors, 3 from check when a quantity lies outside its limits.");
        // This is left empty when --db is not given, and Run then fills in the default path.
        command.add_option("--db", fDatabasePath, "the QC database (an SQLite file)")
            ->type_name("PATH");
        // This lets --db, an option of `qc`, also come after the sub-command's name, as in `qc
        // detectors --db PATH`.
        command.fallthrough();
        // Exactly one sub-command must be given, and CLI11 refuses none, or two, before Run is
        // reached.
        command.require_subcommand(1);
        for (const std::unique_ptr<QcSubcommand>& sub : fCommands)
            sub->Declare(*command.add_subcommand());
        // This is kept so that Run can ask which sub-command was parsed, so the App passed in must
        // outlive the call to Run.
        fApp = &command;
    }

    int Run(CommandContext& context) override {
        QcContext qc{fDatabasePath, context.out};
        // The environment is read only when --db was not given, and getenv's null for an unset
        // variable is passed on as it is.
        if (qc.databasePath.empty())
            qc.databasePath =
                DefaultQcDatabasePath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        // With an empty filter, every declared sub-command is returned in the order Declare added
        // them, which is the order of fCommands.
        const std::vector<CLI::App*> subcommands = fApp->get_subcommands({});
        // The parsed sub-command is run and its exit status returned, and require_subcommand(1)
        // leaves only one parsed.
        for (size_t k = 0; k < fCommands.size(); ++k)
            if (subcommands[k]->parsed())
                return fCommands[k]->Run(qc);
        throw UsageError("no qc command given");
    }

  private:
    std::vector<std::unique_ptr<QcSubcommand>> fCommands;
    std::string fDatabasePath;
    CLI::App* fApp = nullptr;
};

class QcDetectorsCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("detectors");
        command.description("list the detectors with their entry counts and date ranges");
    }

    int Run(const QcContext& context) override {
        // With read access, Open makes no folder and evaluates nothing again, though notes on
        // retired limits may still go to standard error.
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kRead);
        const std::vector<QcDetector> detectors = store->Detectors();
        // An empty history gets a sentence naming the database rather than a bare header.
        if (detectors.empty()) {
            context.out << "No detectors in " << store->Where() << " yet.\n";
            return kSuccess;
        }
        std::ostream& out = context.out;
        // std::left stays set on the stream, but setw applies only to the next insertion, so each
        // column sets its width again; a value as wide as its column is written whole and shifts
        // the rest of the row right.
        out << std::left << std::setw(20) << "detector" << std::setw(9) << "entries"
            << std::setw(21) << "first" << std::setw(21) << "last"
            << "reference\n";
        for (const QcDetector& d : detectors)
            out << std::setw(20) << d.name << std::setw(9) << d.entries << std::setw(21) << d.first
                << std::setw(21) << d.last << (d.reference > 0 ? std::to_string(d.reference) : "-")
                << "\n";
        return kSuccess;
    }
};

class QcReferenceCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("reference");
        command.description(
            "choose the entry that the detector's contamination is measured against");
        command.footer(
            "Contamination (the ice and carbon layers) of every entry is its layers less those "
            "of the reference entry: the first entry recorded whose evaluations all passed, "
            "unless this command chose another. An entry whose evaluations failed cannot be "
            "the reference.");
        AddDetectorOption(command, fDetector);
        command.add_option("ID", fEntry, "the entry")->type_name("")->required();
    }

    int Run(const QcContext& context) override {
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kWrite);
        // Only an entry of this detector with this id whose evaluations failed is refused here;
        // anything else about the id is left to SetReference.
        for (const QcEntry& entry : store->Entries(fDetector))
            if (entry.id == fEntry && !entry.Passed())
                throw QcError("entry " + std::to_string(fEntry) +
                              " cannot be the reference: its evaluations did not all pass");
        store->SetReference(fDetector, fEntry);
        context.out << "Entry " << fEntry << " is the reference of detector " << fDetector
                    << ": contamination is measured against it.\n";
        return kSuccess;
    }

  private:
    std::string fDetector;
    int64_t fEntry = 0;
};

// An entry is culled by its id alone, so this command takes no --detector option.
class QcCullCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("cull");
        command.description("leave an entry out of limits and checks, or take it back");
        command.footer(
            "A culled entry stays in the history and is listed as culled. Limits already set "
            "from a baseline keep their values: set them again to leave the entry out.");
        command.add_option("ID", fEntry, "the entry")->type_name("")->required();
        command.add_flag("--undo", fUndo, "take the entry back into limits and checks");
    }

    int Run(const QcContext& context) override {
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kWrite);
        // Passing true culls the entry, and --undo passes false to take it back.
        store->SetCulled(fEntry, !fUndo);
        context.out << "Entry " << fEntry
                    << (fUndo ? " is taken back into limits and checks.\n"
                              : " is culled: left out of limits and checks.\n");
        return kSuccess;
    }

  private:
    int64_t fEntry = 0;
    bool fUndo = false;
};

// Limits of quantities no longer tracked are kept as they were; those from a baseline are
// made again for the quantity that took their place when the history may be changed.
void CarryRetiredLimits(QcStore& store, QcStore::Access access) {
    // Replacements are saved only when the store is open for writing; with read access the same
    // notes are printed but nothing is stored.
    const bool saving = access == QcStore::Access::kWrite;
    for (const QcDetector& detector : store.Detectors()) {
        const std::vector<QcLimit> retired = store.RetiredLimits(detector.name);
        if (retired.empty())
            continue;
        // ReplaceRetiredLimits gets the retired limits, the current ones and all the detector's
        // entries, and is told whether its replacements will be saved.
        const RetiredLimitsOutcome outcome =
            ReplaceRetiredLimits(detector.name, retired, store.Limits(detector.name),
                                 LoadEntries(store, detector.name), saving);
        // Notes go to standard error, so that what a command writes to its output, such as JSON,
        // stays unmixed.
        for (const std::string& note : outcome.notes)
            std::cerr << note << "\n";
        if (saving && !outcome.replacements.empty())
            store.SaveLimits(detector.name, outcome.replacements);
    }
}

}  // namespace

std::unique_ptr<QcStore> QcContext::Open(QcStore::Access access) const {
    if (access == QcStore::Access::kWrite) {
        // A bare file name has an empty parent path, and then no folder is made.
        const std::filesystem::path folder = std::filesystem::path(databasePath).parent_path();
        // The error_code overloads report failure through `error` instead of throwing, so the
        // message can be put into the QcError.
        std::error_code error;
        // create_directories is tried only when the folder is missing, since it also returns false
        // for a folder that already exists.
        if (!folder.empty() && !std::filesystem::exists(folder, error) &&
            !std::filesystem::create_directories(folder, error))
            throw QcError("cannot make the folder " + folder.string() +
                          " for the QC database: " + error.message());
    }
    std::unique_ptr<QcStore> store = std::make_unique<SqliteQcStore>(databasePath, access);
    if (access == QcStore::Access::kWrite) {
        // Entries are evaluated again only with write access, because the results are stored, and
        // the count goes to standard error.
        const int64_t fresh = StoreFreshEvaluations(*store);
        if (fresh > 0)
            std::cerr << "Evaluated " << fresh << (fresh == 1 ? " entry" : " entries")
                      << " again from their stored spectra, as this version of xrayutils evaluates "
                         "them; their first records are kept.\n";
    }
    // This runs after the new evaluations are stored, so replacement limits are made from the
    // entries as now evaluated; it runs for read access too.
    CarryRetiredLimits(*store, access);
    return store;
}

CLI::Option* AddDetectorOption(CLI::App& command, std::string& name,
                               const std::string& description) {
    const CLI::Validator trimmed(
        [](std::string& given) {
            // Only spaces and tabs count as blanks.
            const size_t first = given.find_first_not_of(" \t");
            if (first == std::string::npos)
                return std::string("a detector needs a name, not only blanks");
            // For "  det A\t", first is 2 and the last non-blank is at 6, so 6 - 2 + 1 = 5
            // characters give "det A"; blanks inside the name are kept.
            given = given.substr(first, given.find_last_not_of(" \t") - first + 1);
            // CLI11 takes an empty string from a validator as success, and any other text as the
            // error message.
            return std::string();
        },
        "", "trimmed");
    // transform, unlike check, lets the validator rewrite the value bound to `name`.
    return command.add_option("--detector", name, description)
        ->type_name("NAME")
        ->required()
        ->transform(trimmed);
}

std::string LocalTimeNow() {
    const std::tm t = xray::port::LocalTime(std::time(nullptr));
    xray::CalendarTime c;
    c.year = t.tm_year + 1900;
    c.month = t.tm_mon;
    c.day = t.tm_mday;
    c.hour = t.tm_hour;
    c.minute = t.tm_min;
    c.second = t.tm_sec;
    return IsoTimeText(c);
}

std::string TableNumber(std::optional<double> value) {
    if (!value)
        return "-";
    char text[32];
    // %.6g keeps six significant digits, so 1234567.0 gives "1.23457e+06" and 0.5 gives "0.5"; 32
    // bytes hold any such text.
    std::snprintf(text, sizeof text, "%.6g", *value);
    return text;
}

void WriteLimitsTable(std::ostream& out, const std::vector<QcLimit>& limits) {
    out << std::left << std::setw(38) << "quantity" << std::setw(13) << "low" << std::setw(13)
        << "high" << std::setw(13) << "mean" << std::setw(13) << "s"
        << "source\n";
    std::vector<std::string> bases;  // of the baselines, each once
    // Rows follow the tracked quantities, not the order of `limits`, so every tracked quantity
    // gets a row, and a limit for any other quantity is not shown.
    for (const QcQuantity& quantity : QcTrackedQuantities()) {
        const QcLimit* limit = nullptr;
        // The loop does not stop at a match, so with two limits for one quantity, the later one in
        // `limits` is shown.
        for (const QcLimit& l : limits)
            if (l.quantity == quantity.name)
                limit = &l;
        out << std::setw(38) << quantity.name;
        if (limit == nullptr) {
            out << "none\n";
            continue;
        }
        out << std::setw(13) << TableNumber(limit->low) << std::setw(13) << TableNumber(limit->high)
            << std::setw(13) << TableNumber(limit->mean) << std::setw(13) << TableNumber(limit->s)
            << limit->source << "\n";
        // Only limits made from a baseline have a basis to report, and each basis is listed once,
        // in order of first appearance.
        if (limit->source == "baseline" &&
            std::find(bases.begin(), bases.end(), limit->basis) == bases.end())
            bases.push_back(limit->basis);
    }
    for (const std::string& basis : bases) {
        out << "Baseline: " << basis;
        // With a single baseline, its quantities are the rows whose source reads baseline, so they
        // are named only when there are several.
        if (bases.size() > 1) {
            std::string quantities;
            for (const QcLimit& l : limits)
                if (l.source == "baseline" && l.basis == basis)
                    quantities += (quantities.empty() ? "" : ", ") + l.quantity;
            out << " (" << quantities << ")";
        }
        out << "\n";
    }
}

std::unique_ptr<Command> MakeQcCommand() {
    return std::make_unique<QcCommand>();
}

std::unique_ptr<QcSubcommand> MakeQcDetectorsCommand() {
    return std::make_unique<QcDetectorsCommand>();
}

std::unique_ptr<QcSubcommand> MakeQcReferenceCommand() {
    return std::make_unique<QcReferenceCommand>();
}

std::unique_ptr<QcSubcommand> MakeQcCullCommand() {
    return std::make_unique<QcCullCommand>();
}

}  // namespace xrayutils
