// `xrayutils simulate-niox [OPTIONS] -o FILE.msa`: writes a synthetic NiOx test spectrum of
// known truth as a standard-layout EMSA/MAS file and prints the truth. Needs no module.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "cli/Command.h"
#include "record/IsoTime.h"
#include "sim/NiOxSimulation.h"
#include "sim/SimulatedEMSAFile.h"

namespace xrayutils {

using namespace xray;
namespace {

// Binds an option name to a pointer-to-member of NiOxSimulationParameters, so that one loop in
// Declare can declare every numeric option.
struct NumberOption {
    const char* name;
    double NiOxSimulationParameters::*member;
    const char* help;
};

// The first word of each help text is the value's unit or kind, for example KV or NM.
constexpr NumberOption kNumberOptions[] = {
    {"--beam-kv", &NiOxSimulationParameters::beamVoltage, "KV: 80, 100, 120, 200, 300 or 400"},
    {"--probe-current", &NiOxSimulationParameters::probeCurrent, "NA"},
    {"--live-time", &NiOxSimulationParameters::liveTime, "S"},
    {"--real-time", &NiOxSimulationParameters::realTime, "S (default 1.1 x live time)"},
    {"--x-tilt", &NiOxSimulationParameters::xTilt, "DEG"},
    {"--y-tilt", &NiOxSimulationParameters::yTilt, "DEG"},
    {"--thickness", &NiOxSimulationParameters::filmThickness, "NM: NiOx film thickness"},
    {"--resolution", &NiOxSimulationParameters::resolutionMnKa, "EV: FWHM at Mn Ka, above 116 eV"},
    {"--solid-angle", &NiOxSimulationParameters::solidAngle,
     "SR: sets the Ni Ka counts through the solid-angle formula"},
    {"--hole-count", &NiOxSimulationParameters::inverseHoleCount, "R: Ni Ka over Mo Ka counts"},
    {"--mo-kl", &NiOxSimulationParameters::moKL, "R: Mo Ka over Mo La counts"},
    {"--oxygen", &NiOxSimulationParameters::oxygenFraction, "F: O Ka over Ni Ka counts"},
    {"--nickel-l", &NiOxSimulationParameters::nickelLFraction, "F: Ni La over Ni Ka counts"},
    {"--ice", &NiOxSimulationParameters::iceThickness, "NM: extra ice layer"},
    {"--carbon", &NiOxSimulationParameters::carbonThickness, "NM: extra carbon layer"},
    {"--background", &NiOxSimulationParameters::background,
     "C: background counts per channel at 1 keV per nA and s"},
    {"--linear-background", &NiOxSimulationParameters::linearBackground,
     "C: counts per channel at 7.478 keV of an added straight background"},
    {"--background-slope", &NiOxSimulationParameters::linearBackgroundSlope,
     "C: counts per channel per keV of that added background"},
    {"--zero-offset", &NiOxSimulationParameters::zeroOffset,
     "EV: the lines sit this much above their energies, the header keeping its calibration"},
    {"--gain-error", &NiOxSimulationParameters::gainErrorPercent,
     "PERCENT: the lines' energies are this much too large, the header keeping its calibration"},
    {"--dead-time", &NiOxSimulationParameters::deadTimePercent,
     "PERCENT: sets the real time to live time / (1 - dead time)"},
};

class SimulateNiOxCommand : public Command {
  public:
    void Declare(CLI::App& command) override {
        command.name("simulate-niox");
        command.description("write a synthetic NiOx test spectrum of known truth");
        command.footer(
            "Writes a synthetic EDS spectrum of the NiOx thin test specimen to FILE.msa as a "
            "standard-layout EMSA/MAS file and prints the truth it was made from. The same "
            "options give the same file. Its DATE and TIME are 01-JAN-2026 12:00 unless "
            "--acquired gives others.");
        command.add_option("-o,--output", fOutput, "the EMSA/MAS file to write")
            ->type_name("FILE.msa")
            ->required();
        command.add_option("--channels", fParameters.channels, "channels of 10 eV from 0 eV")
            ->capture_default_str()
            ->check(CLI::PositiveNumber);
        // Each option writes straight into fParameters through its member pointer.
        // capture_default_str shows the value fParameters holds before parsing as the option's
        // default.
        for (const NumberOption& option : kNumberOptions)
            command.add_option(option.name, fParameters.*option.member, option.help)
                ->capture_default_str();
        command.add_flag("--doublets", fParameters.kaDoublets,
                         "Ni Ka and Mo Ka as their Ka1/Ka2 doublets");
        command
            .add_option("--state", fParameters.generatorState,
                        "generator state of the Poisson noise")
            ->capture_default_str();
        command.add_option("--title", fTitle, "the file's TITLE")->capture_default_str();
        command
            .add_option("--acquired", fAcquired,
                        "the file's DATE and TIME: YYYY-MM-DD[Thh:mm[:ss]]")
            ->type_name("ISO-DATE");
        // Kept so that Run can tell, through count(), whether --real-time was given. It must come
        // after the loop that declares that option, because CLI11's get_option throws for an
        // option not yet declared.
        fRealTime = command.get_option("--real-time");
    }

    int Run(CommandContext& context) override {
        // Applied in Run because the live time is known only after parsing. For example,
        // --live-time 100 without --real-time gives a real time of 110 s.
        if (fRealTime->count() == 0)
            fParameters.realTime = 1.1 * fParameters.liveTime;
        // Only a positive dead time counts as given. Together with an explicit --real-time it is
        // refused, because both would set the real time.
        if (fParameters.deadTimePercent > 0.0 && fRealTime->count() > 0)
            throw UsageError("--dead-time sets the real time; give --real-time or --dead-time");
        CalendarTime acquired = SimulatedAcquisitionTime();
        if (!fAcquired.empty()) {
            const std::optional<CalendarTime> given = ParseIsoTime(fAcquired);
            if (!given)
                throw UsageError(
                    "--acquired takes a time as YYYY-MM-DD, YYYY-MM-DDThh:mm or "
                    "YYYY-MM-DDThh:mm:ss, not \"" +
                    fAcquired + "\"");
            acquired = *given;
        }
        SimulatedNiOxSpectrum spectrum;
        // Parameter values the simulation refuses, thrown as std::invalid_argument, are reported
        // as usage errors.
        try {
            spectrum = SimulateNiOxSpectrum(fParameters);
        } catch (const std::invalid_argument& e) {
            throw UsageError(e.what());
        }
        // Binary mode keeps the text's line endings exactly as WriteSimulatedEMSAText produced
        // them, with no platform newline translation.
        std::ofstream file(fOutput, std::ios::binary);
        file << WriteSimulatedEMSAText(spectrum, fTitle, acquired);
        // A file that could not be opened also leaves the stream failed, so that case is reported
        // here as well.
        if (!file.flush())
            throw std::runtime_error("cannot write " + fOutput);
        context.out << "Wrote " << fOutput << "\n" << DescribeTruth(spectrum);
        return kSuccess;
    }

  private:
    NiOxSimulationParameters fParameters;
    std::string fOutput;
    // Used as the file's TITLE unless --title gives another.
    std::string fTitle = "Simulated NiOx test spectrum";
    std::string fAcquired;
    CLI::Option* fRealTime = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeSimulateNiOxCommand() {
    return std::make_unique<SimulateNiOxCommand>();
}

}  // namespace xrayutils
