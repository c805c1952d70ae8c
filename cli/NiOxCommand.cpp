// `xrayutils niox FILE... [selections] [--thickness NM] [--fit-csv OUT] [--json | --csv]`.
// With one file and neither --json nor --csv: imports FILE with Zor_EMSAtoDM, runs Zor_NiOx
// on it and prints the report exactly as returned; the "Gaussian Fit" image can be written
// as CSV. With --json or --csv: evaluates every file through the core as the module would
// and writes one record per file, in the order given.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <iomanip>
#include <locale>
#include <optional>
#include <stdexcept>

#include "cli/Command.h"
#include "cli/ImportedSpectrum.h"
#include "cli/Session.h"
#include "record/NiOxRecord.h"
#include "record/Parallel.h"

namespace xrayutils {
namespace {

using xray::NiOxSelection;

// Pairs a command-line flag with the NiOxSelection bool it sets, so one table drives both the flag
// declarations and the arguments passed to Zor_NiOx.
struct SelectionFlag {
    const char* name;
    // A pointer to member: `fSelection.*member` binds the flag, and `s.*member` reads the choice
    // back.
    bool NiOxSelection::*member;
    const char* help;
};

// The seven selections, in the order of Zor_NiOx's flags, then those of the records only.
constexpr SelectionFlag kSelectionFlags[] = {
    {"--resolution", &NiOxSelection::energyResolution, "energy resolution (Gaussian fit of Ni Ka)"},
    {"--hole-count", &NiOxSelection::inverseHoleCount, "inverse hole count"},
    {"--fiori", &NiOxSelection::fioriPB, "Fiori peak-to-background ratio"},
    {"--total-pb", &NiOxSelection::totalPB, "total peak-to-background ratio"},
    {"--mo-kl", &NiOxSelection::moKL, "Mo K/L ratio"},
    {"--solid-angle", &NiOxSelection::solidAngle, "collection solid angle (needs --thickness)"},
    {"--efficiency", &NiOxSelection::detectorEfficiency,
     "detector efficiency and normalized efficiency (needs --thickness)"},
    {"--detector-resolution", &NiOxSelection::detectorResolution,
     "detector resolution from the Ni Ka doublet fit (records only)"},
    {"--energy-scale", &NiOxSelection::energyScale, "zero offset and gain (records only)"},
    {"--count-rate", &NiOxSelection::countRate, "dead time and output count rate (records only)"},
};

// The flags of Zor_NiOx, the first of kSelectionFlags.
constexpr size_t kModuleFlags = 7;

// channel,energy,value with the spectrum's calibration (energy of channel i = origin +
// scale x i).
void WriteFitCsv(const std::string& path, const dmhost::ImageSnapshot& spectrum,
                 const dmhost::ImageSnapshot& fit) {
    std::ofstream out(path, std::ios::binary);
    // The classic locale keeps the decimal point a '.' whatever the global locale is.
    out.imbue(std::locale::classic());
    const dmhost::DimensionCalibration calibration =
        spectrum.calibrations.empty() ? dmhost::DimensionCalibration{} : spectrum.calibrations[0];
    out << "channel,energy,value\n";
    // The loop runs over the fit's values, while the energy of each channel comes from the
    // spectrum's calibration.
    for (std::size_t i = 0; i < fit.values.size(); ++i) {
        const double energy = static_cast<double>(calibration.origin) +
                              static_cast<double>(calibration.scale) * static_cast<double>(i);
        // Energies to the calibration's own precision, values as the 4-byte reals they are.
        out << i << ',' << std::setprecision(6) << energy << ',' << std::setprecision(9)
            << fit.values[i] << '\n';
    }
    // flush returns the stream, whose state also records a failed open or a failed write, so a
    // path that could not be opened throws here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

class NiOxCommand : public Command {
  public:
    void Declare(CLI::App& command) override {
        command.name("niox");
        command.description(
            "evaluate NiOx test spectra: the module's report, or records as JSON or CSV");
        command.footer(
            "Evaluates NiOx test spectra. With one FILE: imports it with Zor_EMSAtoDM, runs "
            "Zor_NiOx and prints the report exactly as returned. With --json or --csv: "
            "evaluates every FILE exactly as the module does and writes one record per file, "
            "in the order given, with every number unrounded (a number that is not finite is "
            "null or an empty cell). Without selections every evaluation runs, the solid "
            "angle and the efficiencies only with --thickness; the detector resolution, energy "
            "scale and count rate are the records' only, not the module's report. Exit status "
            "1 when a file could not be read or an evaluation failed (every record is still "
            "written).");
        command.add_option("FILE", fFiles, "EMSA/MAS spectrum files")->type_name("")->required();
        for (const SelectionFlag& flag : kSelectionFlags)
            command.add_flag(flag.name, fSelection.*flag.member, flag.help);
        command.add_flag("--all", fAll, "every evaluation (needs --thickness)");
        command
            .add_option("--thickness", fThickness,
                        "NiOx film thickness in nm, for the solid angle and the efficiencies")
            ->type_name("NM");
        command
            .add_option("--fit-csv", fFitCsv,
                        "write the \"Gaussian Fit\" image to OUT as channel,energy,value with "
                        "the spectrum's energy calibration (one file, text report only)")
            ->type_name("OUT");
        CLI::Option* json =
            command.add_flag("--json", fJson, "write the records as one JSON array");
        CLI::Option* csv =
            command.add_flag("--csv", fCsv, "write a header row and one row per file as CSV");
        // --json and --csv exclude each other, so CLI11 refuses the two together before Run.
        json->excludes(csv);
    }

    int Run(CommandContext& context) override {
        // The selection is checked before dispatch, so its usage errors hold in both modes.
        const NiOxSelection selection = Selection();
        if (fJson || fCsv)
            return RunBatch(selection, context.out);
        // The text report covers one file only; several files need a records mode.
        if (fFiles.size() != 1)
            throw UsageError("several files need --json or --csv");
        return RunReport(selection, context);
    }

  private:
    NiOxSelection Selection() const {
        // --all implies the solid angle and the efficiency, so it too needs --thickness.
        const bool needsThickness = fAll || fSelection.solidAngle || fSelection.detectorEfficiency;
        if (needsThickness && !fThickness)
            throw UsageError(
                "the solid angle and the detector efficiency need the film thickness: "
                "--thickness NM");
        if (!fFitCsv.empty() && (fJson || fCsv))
            throw UsageError("--fit-csv goes with the text report, not with --json or --csv");
        const bool recordsOnly =
            fSelection.detectorResolution || fSelection.energyScale || fSelection.countRate;
        // The records-only flags are refused with the text report, because they are never passed
        // to Zor_NiOx.
        if (recordsOnly && !fJson && !fCsv)
            throw UsageError(
                "--detector-resolution, --energy-scale and --count-rate go with --json or --csv: "
                "the module's report has none of them");
        NiOxSelection s = fSelection;
        // With --all or no selection, every evaluation runs and the solid angle and the
        // efficiencies follow the thickness: `niox A.msa --json` without --thickness runs all but
        // those two. An explicit request for them without a thickness was already refused above.
        if (fAll || !s.Any()) {
            s = NiOxSelection::All();
            s.solidAngle = s.detectorEfficiency = fThickness.has_value();
        }
        // This is tested after the defaulting, so a bare --fit-csv is judged on the full
        // selection, while `--fit-csv --hole-count` is refused.
        if (!fFitCsv.empty() && !s.energyResolution)
            throw UsageError("--fit-csv needs the energy resolution (--resolution)");
        return s;
    }

    int RunReport(const NiOxSelection& s, CommandContext& context) {
        Session& session = context.session;
        const dmhost::ObjectRef spectrum = ImportSpectrumFile(session, fFiles[0]);
        // Passed as the output argument for Zor_NiOx to fill; it is tested after the call before
        // any CSV is written.
        dmhost::ObjectRef fit(session.Host());
        std::vector<dmhost::ScriptValue> args = {dmhost::ScriptValue::Image(spectrum.get())};
        // The arguments follow Zor_NiOx's order: image, the first seven table flags, thickness,
        // fit output. The records-only flags at positions 7 to 9 are left out.
        for (size_t k = 0; k < kModuleFlags; ++k)
            args.push_back(dmhost::ScriptValue::Bool(s.*kSelectionFlags[k].member));
        // The 0.0 is only passed when no thickness was given, and then the solid angle and the
        // efficiency are always off.
        args.push_back(dmhost::ScriptValue::Number(fThickness.value_or(0.0)));
        args.push_back(dmhost::ScriptValue::Output(fit));
        const dmhost::ScriptResult report = session.Call("Zor_NiOx", args);
        // The report is printed before the CSV is attempted, so a CSV failure still leaves the
        // report on the output.
        context.out << report.text << std::flush;
        if (!fFitCsv.empty()) {
            if (!fit)
                throw std::runtime_error("Zor_NiOx returned no fit image");
            // Both images are read from the host after the call; the spectrum supplies the energy
            // calibration.
            WriteFitCsv(fFitCsv, session.Host().ReadImage(spectrum.get()),
                        session.Host().ReadImage(fit.get()));
        }
        return kSuccess;
    }

    int RunBatch(const NiOxSelection& s, std::ostream& out) {
        // One slot per file is allocated up front, so each parallel task writes only its own slot
        // and the output keeps command-line order whatever the finishing order.
        std::vector<Json> records(fFiles.size());
        // char rather than bool, because vector<bool> packs its elements into shared bits and
        // concurrent writes to neighbours would race.
        std::vector<char> failures(fFiles.size(), 0);
        ForEachInParallel(fFiles.size(), [&](std::size_t k) {
            const SpectrumEvaluation e = EvaluateSpectrumFile(fFiles[k], s, fThickness);
            // A file fails when it could not be read or when any of its evaluations failed; its
            // record is still kept.
            failures[k] = !e.spectrum.readError.empty() || e.results.AnyFailed();
            records[k] = NiOxRecord(e);
        });
        const bool failed = std::find(failures.begin(), failures.end(), 1) != failures.end();
        if (fJson) {
            out << Json(std::move(records)).dump(2) << "\n";
        } else {
            // The CSV mode writes a header row, then one row per record in the same order.
            WriteCsvRow(out, NiOxCsvColumns());
            for (const Json& record : records)
                WriteCsvRow(out, NiOxCsvCells(record));
        }
        out << std::flush;
        return failed ? kFailure : kSuccess;
    }

    std::vector<std::string> fFiles;
    NiOxSelection fSelection;
    bool fAll = false;
    std::optional<double> fThickness;
    std::string fFitCsv;
    bool fJson = false;
    bool fCsv = false;
};

}  // namespace

std::unique_ptr<Command> MakeNiOxCommand() {
    return std::make_unique<NiOxCommand>();
}

}  // namespace xrayutils
