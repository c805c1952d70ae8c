// `xrayutils qc chart` and `xrayutils qc report`: the detector's history drawn as control
// charts and written as one self-contained HTML page; `qc report --all` every detector's on
// one page.
#include <CLI/CLI.hpp>

#include "cli/Command.h"
#include "cli/PictureOptions.h"
#include "cli/QcCommands.h"
#include "report/ControlChart.h"
#include "report/HtmlPage.h"
#include "report/QcFacilityPage.h"
#include "report/QcPictureData.h"
#include "report/QcReportPage.h"

namespace xrayutils {

namespace {

// The detector's report as its history and limits stand.
QcReport ReportOf(QcStore& store, const std::string& detector) {
    // Each call reloads the entries, limits and events from the store, so two reports made from
    // one open store read it twice.
    return MakeQcReport(detector, LoadEntries(store, detector), store.Limits(detector),
                        store.Events(detector));
}

class QcChartCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("chart");
        command.description("draw a control chart of a tracked quantity");
        command.footer(
            "Draws QUANTITY (a tracked quantity as `qc limits` names it, or all) of the "
            "detector's entries against acquisition date: each entry with its 1-sigma error "
            "bar, the baseline mean and the control limits as lines, entries outside the "
            "limits as diamonds in the alarm colour, culled entries hollow. With all, one "
            "chart per tracked quantity that has values, stacked on one page, which "
            "grows by a chart's height for each. The format follows the extension of OUT.");
        AddDetectorOption(command, fDetector);
        command.add_option("--quantity", fQuantity, "the tracked quantity, or all")
            ->type_name("QUANTITY")
            ->required();
        // ControlChartSize(1) is only the default declared for the option. Run replaces it with
        // the size for the number of charts actually drawn.
        DeclarePictureOptions(command, fPicture, ControlChartSize(1));
    }

    int Run(const QcContext& context) override {
        // "all" is not a quantity name, so only a single named quantity is checked here.
        if (fQuantity != "all")
            QcQuantityIndex(fQuantity);  // refuses an unknown quantity before the store opens
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kRead);
        const QcReport report = ReportOf(*store, fDetector);
        std::vector<ControlSeries> charts;
        // Keeps the report's series in their report order, either all of them or only the one
        // named.
        for (const ControlSeries& series : report.charts)
            if (fQuantity == "all" || series.quantity == fQuantity)
                charts.push_back(series);
        // For example, --quantity all on a detector with no tracked values fails with "detector
        // NAME has no values of any tracked quantity".
        if (charts.empty())
            throw QcError("detector " + fDetector + " has no values of " +
                          (fQuantity == "all" ? "any tracked quantity" : fQuantity));
        // Set before CheckPictureOptions reads fPicture, so the default page grows with the number
        // of charts as the footer describes.
        fPicture.defaultSize = ControlChartSize(charts.size());
        const PictureRequest request = CheckPictureOptions(fPicture);
        // A single chart carries the quantity's label in its title. Several stacked charts carry
        // only the detector name.
        const std::string title =
            charts.size() == 1 ? fDetector + ": " + DescribeQuantity(fQuantity).label : fDetector;
        DrawControlCharts(charts, title, request.path, request.format, request.size);
        context.out << "Wrote " << request.path << "\n";
        return kSuccess;
    }

  private:
    std::string fDetector;
    std::string fQuantity;
    PictureOptions fPicture;
};

class QcReportCommand : public QcSubcommand {
  public:
    void Declare(CLI::App& command) override {
        command.name("report");
        command.description("write a detector's QC history, or every detector's, as an HTML page");
        command.footer(
            "Writes one self-contained HTML page: the detector, its entry count and date "
            "range, the verdict for its latest entry that is not culled (as `qc check` gives "
            "it), a table of every tracked quantity (latest value, limits and how they were "
            "set, within or outside and since when, sigma from the mean, trend per 30 days and "
            "when it reaches a limit), the contamination reference, the service events, a "
            "control chart of every tracked quantity that has values and the entries as "
            "tables. With --all in place of --detector, every detector of the history on one "
            "page: a row each (latest entry, verdict, quantities outside, ice trend, days "
            "since the latest entry, marked when more than 30) linking to its section below. "
            "The page needs no network to open, travels as one file and prints on A4.");
        // --detector is made optional so that --all can stand in for it. The two exclude each
        // other, and Run checks that at least one was given.
        CLI::Option* detector = AddDetectorOption(command, fDetector);
        detector->required(false);
        CLI::Option* all = command.add_flag("--all", fAll, "every detector of the history");
        detector->excludes(all);
        command.add_option("-o,--output", fOutput, "the page to write")
            ->type_name("OUT.html")
            ->required();
    }

    int Run(const QcContext& context) override {
        // CLI11 is told only that the two options exclude each other, not that one of them is
        // needed, so that rule is checked here.
        if (!fAll && fDetector.empty())
            throw UsageError("qc report needs --detector NAME or --all");
        const std::unique_ptr<QcStore> store = context.Open(QcStore::Access::kRead);
        if (fAll) {
            std::vector<QcReport> reports;
            // One report per detector, in the order Detectors() returns them; each ReportOf
            // reloads from the store.
            for (const QcDetector& detector : store->Detectors())
                reports.push_back(ReportOf(*store, detector.name));
            // The facility page takes the current local time, which the footer's "days since the
            // latest entry" is counted against.
            WritePageFile(fOutput, WriteQcFacilityPage(reports, LocalTimeNow()));
        } else {
            WritePageFile(fOutput, WriteQcReportPage(ReportOf(*store, fDetector)));
        }
        context.out << "Wrote " << fOutput << "\n";
        return kSuccess;
    }

  private:
    std::string fDetector;
    bool fAll = false;
    std::string fOutput;
};

}  // namespace

std::unique_ptr<QcSubcommand> MakeQcChartCommand() {
    return std::make_unique<QcChartCommand>();
}

std::unique_ptr<QcSubcommand> MakeQcReportCommand() {
    return std::make_unique<QcReportCommand>();
}

}  // namespace xrayutils
