/*
 * Turns one host spectrum image and a set of flags into the NiOx report text. The flags become a
 * NiOxSelection, and the spectrum is cloned into a WorkingSpectrum. The clone's channels and
 * calibration become a NiOxSpectrum, which EvaluateNiOxSpectrum evaluates; WriteNiOxHeader and
 * WriteNiOxReport then turn the results into text. Acquisition tags are read only for the solid
 * angle or detector efficiency, so the other evaluations also work on spectra that lack those
 * tags. The fitted curve is copied into a new image that is filled completely before it is
 * assigned to the caller's handle.
 */
#include "plugin/NiOxDriver.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "array/Array1D.h"
#include "niox/NiOxEvaluation.h"
#include "niox/NiOxReport.h"
#include "plugin/ErrorReporting.h"
#include "plugin/HostFunctions.h"
#include "plugin/HostStrings.h"
#include "plugin/ImageUtility.h"
#include "plugin/WorkingSpectrum.h"

using namespace Gatan::PlugIn;
using namespace xray;

namespace {

// The fit is written as doubles and then narrowed to this type, so the stored image holds 4-byte
// reals.
constexpr uint32_t kReal4 = ImageData::REAL4_DATA;

double ReadRequiredTag(const TagGroup& tags, const char* path) {
    double value = 0.0;
    // A missing tag ends the whole evaluation with a message naming the path; the 0.0 starting
    // value is never returned.
    if (!TagGroupGetTagAsDouble(tags, path, value))
        throw std::runtime_error(std::string("The spectrum has no tag \"") + path +
                                 "\", which the solid angle and detector efficiency need.");
    return value;
}

// Read in the order x-tilt, y-tilt, voltage, probe current, live time.
SolidAngleInput ReadSolidAngleInput(const Image& copy, double filmThickness) {
    const TagGroup tags = ImageGetTagGroup(copy);
    SolidAngleInput in;
    in.filmThickness = filmThickness;
    in.xTilt = ReadRequiredTag(tags, "EDS:Detector info:Stage x-tilt");
    in.yTilt = ReadRequiredTag(tags, "EDS:Detector info:Stage y-tilt");
    in.voltage = ReadRequiredTag(tags, "Microscope Info:Voltage");
    in.probeCurrent = ReadRequiredTag(tags, "Microscope Info:Probe Current (nA)");
    in.liveTime = ReadRequiredTag(tags, "EDS:Live time");
    return in;
}

// Filled completely before it is handed out, so that a failure never leaves the caller a
// half-written image.
Image MakeFitImage(const Array1D<double>& curve) {
    // The 8 matches the REAL8_DATA check below: there is one pixel per curve value, written as a
    // double before narrowing.
    Image fit = CreateReal1DImage("Gaussian Fit", 8, curve.count());
    if (fit.IsNull())
        throw std::runtime_error("The fit image could not be created.");
    ImageDataLocker locker(fit);
    const ImageData& data = locker.get_image_data();
    if (data.get_data() == nullptr || data.get_data_type() != ImageData::REAL8_DATA)
        throw std::runtime_error("The fit image's data could not be written as 8-byte reals.");
    double* values = static_cast<double*>(data.get_data());
    for (int32_t i = 0; i < curve.count(); ++i)
        values[i] = curve[i];
    // The data is narrowed only after every value is written, so the doubles are copied without
    // conversion.
    ImageChangeDataType(fit, kReal4);
    // The image is unlocked explicitly before returning, so a host failure on unlock is thrown
    // inside the caller's try block.
    locker.Unlock();
    return fit;
}

}  // namespace

String EvaluateNiOx(Image spectrumImage, bool energyResolution, bool inverseHoleCount, bool fioriPB,
                    bool totalPB, bool moKL, bool solidAngle, bool detectorEfficiency,
                    double filmThickness, Image& fitImage) {
    const NiOxSelection selection{energyResolution, inverseHoleCount,  fioriPB, totalPB, moKL,
                                  solidAngle,       detectorEfficiency};
    try {
        // This is checked before any host call, so an empty selection neither clones the image nor
        // sets a pending exception.
        if (!selection.Any())
            return String();
        const WorkingSpectrum w = MakeWorkingSpectrum(spectrumImage);
        // With only the Mo K/L ratio selected, for example, a default SolidAngleInput is passed
        // and filmThickness is ignored.
        const SolidAngleInput acquisition = selection.solidAngle || selection.detectorEfficiency
                                                ? ReadSolidAngleInput(w.copy, filmThickness)
                                                : SolidAngleInput();
        const std::vector<double> channels = ReadChannels(w);
        // The count fits int32_t because MakeWorkingSpectrum refuses anything larger; the float
        // offset and step are widened to double.
        const NiOxSpectrum spectrum{channels.data(), static_cast<int32_t>(channels.size()),
                                    static_cast<double>(w.offset), static_cast<double>(w.step)};
        const NiOxResults results = EvaluateNiOxSpectrum(spectrum, selection, acquisition);
        // The fit image is assigned before the report is written, so a failure in the report
        // leaves it stored.
        if (results.energyResolution.result)
            fitImage = MakeFitImage(results.fitCurve);
        return MakeString(WriteNiOxReport(
            WriteNiOxHeader(w.name, w.offset, w.step, w.units, w.count), selection, results));
    } catch (...) {
        ReportCurrentExceptionToHost(nullptr);
    }
    // This point is reached only after a caught exception, with the host's pending exception
    // already set.
    return String();
}
