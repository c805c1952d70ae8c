// `xrayutils qc event --detector NAME [--at ISO-TIME] --note TEXT` records something that
// happened to a detector (a window replaced, a warm-up, a new pulse processor);
// `xrayutils qc events --detector NAME [--json]` lists them. Limits can then be set from the
// entries since an event: `qc limits --from event:ID`.
#include <CLI/CLI.hpp>

#include <iomanip>

#include "cli/Command.h"
#include "cli/QcCommands.h"
#include "record/IsoTime.h"

namespace xrayutils {

namespace {

// This records one event of a detector, with the time it happened, which defaults to now.
class QcEventCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("event");
        command.description("record an event of a detector: a service, a warm-up, a new part");
        command.footer(
            "The event is shown on the detector's charts and page, and limits can be set "
            "from the entries since it with \"qc limits --from event:ID\".");
        AddDetectorOption(command, fDetector);
        command.add_option("--at", fAt, "when it happened (default: now): YYYY-MM-DD[Thh:mm[:ss]]")
            ->type_name("ISO-TIME");
        command.add_option("--note", fNote, "what happened")->type_name("TEXT")->required();
    }

    int Run(const QcContext& context) override {
        QcEvent event;
        event.detector = fDetector;
        event.note = fNote;
        // The time is resolved and the note checked before the store is opened, so a bad --at or
        // an empty note leaves the database untouched.
        event.at = fAt.empty() ? LocalTimeNow() : ParsedTime(fAt);
        // required() makes --note present but still accepts --note "", which is refused here.
        if (fNote.empty())
            throw UsageError("--note needs a text that says what happened");
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kWrite);
        // The id printed is the one the store gives the event.
        event.id = store->AddEvent(event);
        context.out << "Event " << event.id << " of detector " << fDetector << " at " << event.at
                    << ": " << event.note << "\n";
        return kSuccess;
    }

  private:
    // A valid time is written back in the full form IsoTimeText gives, so a day alone, or a time
    // without seconds, is stored like any other time.
    static std::string ParsedTime(const std::string& text) {
        const std::optional<xray::CalendarTime> time = ParseIsoTime(text);
        if (!time)
            throw UsageError(
                "--at takes YYYY-MM-DD, YYYY-MM-DDThh:mm or YYYY-MM-DDThh:mm:ss, "
                "not \"" +
                text + "\"");
        return IsoTimeText(*time);
    }

    std::string fDetector;
    std::string fAt;
    std::string fNote;
};

// This lists a detector's events as a table or as JSON, opening the store only for reading.
class QcEventsCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("events");
        command.description("list a detector's events");
        command.footer("--json prints [{\"id\", \"at\", \"note\", \"recorded\"}].");
        AddDetectorOption(command, fDetector);
        command.add_flag("--json", fJson, "print the events as JSON");
    }

    int Run(const QcContext& context) override {
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kRead);
        const std::vector<QcEvent> events = store->Events(fDetector);
        std::ostream& out = context.out;
        // JSON is printed before the empty check, so no events give "[]" and a reader of --json
        // always gets an array.
        if (fJson) {
            Json all = Json::array();
            for (const QcEvent& e : events)
                all.push_back(
                    Json{{"id", e.id}, {"at", e.at}, {"note", e.note}, {"recorded", e.recorded}});
            out << all.dump(2) << "\n";
            return kSuccess;
        }
        if (events.empty()) {
            out << "No events of detector " << fDetector << " yet.\n";
            return kSuccess;
        }
        // The columns are 6 and 21 wide, and the note takes the rest of the line.
        out << std::left << std::setw(6) << "id" << std::setw(21) << "at"
            << "note\n";
        for (const QcEvent& e : events)
            out << std::setw(6) << e.id << std::setw(21) << e.at << e.note << "\n";
        return kSuccess;
    }

  private:
    std::string fDetector;
    bool fJson = false;
};

}  // namespace

std::unique_ptr<QcSubcommand> MakeQcEventCommand() {
    return std::make_unique<QcEventCommand>();
}

std::unique_ptr<QcSubcommand> MakeQcEventsCommand() {
    return std::make_unique<QcEventsCommand>();
}

}  // namespace xrayutils
