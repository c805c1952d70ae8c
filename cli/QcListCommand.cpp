// `xrayutils qc list --detector NAME [--json | --csv]`: a detector's entries in acquisition
// order, as a table, as niox records with the history's keys, or as CSV.
#include <CLI/CLI.hpp>

#include <iomanip>

#include "cli/Command.h"
#include "cli/QcCommands.h"
#include "niox/ReportFormat.h"

namespace xrayutils {

namespace {

// Builds the CSV header row. The six entry fields come first, then the niox record columns, then
// the contamination columns with the prefix "contamination.". CsvCells must give its cells in
// exactly this order, or values land under the wrong headers.
std::vector<std::string> CsvColumns() {
    std::vector<std::string> columns = {"id",     "detector",  "acquired",
                                        "culled", "reference", "note"};
    const std::vector<std::string>& record = NiOxCsvColumns();
    columns.insert(columns.end(), record.begin(), record.end());
    const std::vector<std::string> layers = ContaminationCsvColumns("contamination.");
    columns.insert(columns.end(), layers.begin(), layers.end());
    return columns;
}

// Builds one CSV row in CsvColumns' order. The contamination cells are taken from the
// "contamination" member of EntryJson(entry), so the CSV layer values are the same ones that
// --json prints.
std::vector<std::string> CsvCells(const QcEntry& entry) {
    std::vector<std::string> cells = {std::to_string(entry.id),
                                      entry.detector,
                                      entry.acquired,
                                      entry.culled ? "true" : "false",
                                      entry.reference ? "true" : "false",
                                      entry.note};
    const std::vector<std::string> record = NiOxCsvCells(entry.record);
    cells.insert(cells.end(), record.begin(), record.end());
    const std::vector<std::string> layers =
        ContaminationCsvCells(EntryJson(entry)["contamination"]);
    cells.insert(cells.end(), layers.begin(), layers.end());
    return cells;
}

// One decimal, as the reports print widths and thicknesses; "-" for none.
std::string Decimal(const QcValue& v) {
    return v.value ? xray::Fixed(*v.value, 1) : "-";
}

// Writes a fixed-width table: each column is left-aligned and padded to its setw width. A longer
// value is not cut and pushes the rest of that row to the right. The file column is last and
// unpadded, and the reference and culled marks follow it.
void WriteTable(std::ostream& out, const std::vector<QcEntry>& entries) {
    out << std::left << std::setw(6) << "id" << std::setw(21) << "acquired" << std::setw(15)
        << "FWHM MnKa/eV" << std::setw(9) << "ice/nm" << std::setw(11) << "carbon/nm"
        << "file\n";
    for (const QcEntry& e : entries) {
        // A reference entry shows "ref" in place of its ice and carbon values. Both branches of
        // each conditional yield a std::string, because Decimal returns one.
        const bool reference = e.reference;
        out << std::setw(6) << e.id << std::setw(21) << e.acquired << std::setw(15)
            << Decimal(e.Value("detector_resolution.fwhm_mn_ka_ev")) << std::setw(9)
            << (reference ? "ref" : Decimal(e.Value("contamination.ice_nm"))) << std::setw(11)
            << (reference ? "ref" : Decimal(e.Value("contamination.carbon_nm"))) << e.file
            << (e.reference ? "  (reference)" : "") << (e.culled ? "  (culled)" : "") << "\n";
    }
}

class QcListCommand : public QcSubcommand {
  public:
    // --json and --csv exclude each other, so CLI11 rejects a command line that gives both. Giving
    // neither selects the table.
    void Declare(CLI::App& command) override {
        command.name("list");
        command.description("list a detector's entries in acquisition order");
        command.footer(
            "With --json: an array of the niox records of `niox --json` with \"id\", "
            "\"detector\", \"acquired\", \"culled\", \"reference\", \"note\", \"recorded\", "
            "\"program_version\" and \"contamination\": the entry's ice and carbon layers less "
            "those of the detector's reference entry, null for the reference itself and while "
            "the detector has none. With --csv: the same as columns.");
        AddDetectorOption(command, fDetector);
        CLI::Option* json = command.add_flag("--json", fJson, "write the entries as JSON");
        CLI::Option* csv = command.add_flag("--csv", fCsv, "write the entries as CSV");
        json->excludes(csv);
    }

    // Opens the store read-only, loads the detector's entries once and writes them in the one
    // format the flags select. Reaching the end always gives kSuccess.
    int Run(const QcContext& context) override {
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kRead);
        const std::vector<QcEntry> entries = LoadEntries(*store, fDetector);
        std::ostream& out = context.out;
        if (fJson) {
            // Starting from an empty array means a detector without entries still prints "[]".
            Json all = Json::array();
            for (const QcEntry& entry : entries)
                all.push_back(EntryJson(entry));
            out << all.dump(2) << "\n";
        } else if (fCsv) {
            // The header row is written even when there are no entries.
            WriteCsvRow(out, CsvColumns());
            for (const QcEntry& entry : entries)
                WriteCsvRow(out, CsvCells(entry));
        } else {
            WriteTable(out, entries);
        }
        return kSuccess;
    }

  private:
    // Filled by AddDetectorOption.
    std::string fDetector;
    bool fJson = false;
    bool fCsv = false;
};

}  // namespace

std::unique_ptr<QcSubcommand> MakeQcListCommand() {
    return std::make_unique<QcListCommand>();
}

}  // namespace xrayutils
