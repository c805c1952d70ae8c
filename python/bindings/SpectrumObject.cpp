/*
 * Builds the SpectrumObject behind a Python spectrum in one of two ways. It either runs the
 * program's own file import, or it composes the EMSA header record that a file with the given
 * values would carry and passes it through the same import step. HeaderRecord fills the keywords
 * every such spectrum has, then each optional value, and records every keyword it sets in
 * keywordsRead as if that line had been read. MetadataOf and ReportName read from that keyword
 * set, so a value is null exactly when its keyword was never set.
 */
#include "python/bindings/SpectrumObject.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "emsa/EMSAReader.h"
#include "python/bindings/Errors.h"
#include "record/IsoTime.h"

namespace xraypy {

using xray::EMSASpectrum;
using xrayutils::Json;

namespace {

void CheckChannels(std::size_t count) {
    if (count == 0)
        throw std::invalid_argument("The spectrum holds no channels.");
    // This applies the reader's own channel limit, so an array is refused for the same channel
    // count a file would be refused for.
    if (count > static_cast<std::size_t>(xray::kMaxChannels))
        throw std::invalid_argument("The spectrum has " + std::to_string(count) +
                                    " channels; at most " + std::to_string(xray::kMaxChannels) +
                                    " are taken.");
}

void CheckCalibration(double offsetKev, double stepKev) {
    // NaN and infinities fail isfinite. A negative step passes and only zero is refused, since for
    // any other step the energies offset + step × i stay distinct.
    if (!std::isfinite(offsetKev) || !std::isfinite(stepKev) || stepKev == 0.0)
        throw std::invalid_argument(
            "The energy calibration needs a finite offset and a finite channel width other "
            "than 0, not offset " +
            std::to_string(offsetKev) + " keV and width " + std::to_string(stepKev) + " keV.");
}

// A header value given, as if its keyword's line had been read.
void SetHeaderValue(EMSASpectrum& record, const char* keyword, double EMSASpectrum::*member,
                    const std::optional<double>& value) {
    if (!value)
        return;
    // The pointer to member lets one helper serve all six numeric keywords.
    record.*member = *value;
    record.keywordsRead.insert(keyword);
}

void SetAcquired(EMSASpectrum& record, const std::optional<std::string>& acquired) {
    if (!acquired)
        return;
    const std::optional<xray::CalendarTime> time = xrayutils::ParseIsoTime(*acquired);
    if (!time)
        throw std::invalid_argument("The acquisition time \"" + *acquired +
                                    "\" is not YYYY-MM-DD, YYYY-MM-DDThh:mm or "
                                    "YYYY-MM-DDThh:mm:ss.");
    record.acquired = *time;
    // Both DATE and TIME are marked as read, even when the string gave only a date.
    record.keywordsRead.insert({"DATE", "TIME"});
}

// The header a file with these values would have, in the units the reader normalises to.
EMSASpectrum HeaderRecord(const double* counts, std::size_t count, double offsetKev, double stepKev,
                          const AcquisitionValues& values) {
    EMSASpectrum r;
    // The size comes from `count`, which CheckChannels has already bounded by the reader's
    // maximum.
    r.npoints = static_cast<int32_t>(count);
    r.channels = xray::Array1D<double>(r.npoints);
    std::copy(counts, counts + count, r.channels.begin());
    r.offset = offsetKev;
    r.xperchan = stepKev;
    r.xunits = "keV";
    r.signaltype = xray::SignalType::EDS;
    r.signaltypeText = "EDS";
    // These five keywords are always marked as read, because every spectrum made here has them.
    // The optional values below add their keywords only when they are given.
    r.keywordsRead = {"NPOINTS", "OFFSET", "XPERCHAN", "XUNITS", "SIGNALTYPE"};
    SetHeaderValue(r, "BEAMKV", &EMSASpectrum::beamkv, values.beamKv);
    SetHeaderValue(r, "LIVETIME", &EMSASpectrum::livetime, values.liveTime);
    SetHeaderValue(r, "REALTIME", &EMSASpectrum::realtime, values.realTime);
    SetHeaderValue(r, "PROBECUR", &EMSASpectrum::probecur, values.probeCurrent);
    SetHeaderValue(r, "XTILTSTGE", &EMSASpectrum::xtiltstge, values.xTilt);
    SetHeaderValue(r, "YTILTSTGE", &EMSASpectrum::ytiltstge, values.yTilt);
    SetAcquired(r, values.acquired);
    if (values.title) {
        r.title = *values.title;
        r.keywordsRead.insert("TITLE");
    }
    return r;
}

Json TextOrNull(const EMSASpectrum& record, const char* keyword, const std::string& text) {
    return record.keywordsRead.count(keyword) != 0 ? Json(text) : Json();
}

}  // namespace

SpectrumObject SpectrumFromFile(const std::string& path) {
    SpectrumObject s;
    {
        // The read runs without the GIL so that other Python threads continue during the file I/O.
        // Nothing inside the block touches a Python object.
        pybind11::gil_scoped_release released;
        s.read = xrayutils::ReadSpectrumAsImported(path);
    }
    // A non-empty readError means the import failed. The path is checked first, so an unopenable
    // file raises the matching OS error; only otherwise does ValueError carry the reader's
    // message.
    if (!s.read.readError.empty()) {
        RequireReadableFile(path, s.read.readError);
        Raise(PyExc_ValueError, s.read.readError);
    }
    // A spectrum read from a file always has both a path and a name.
    s.hasFile = s.hasName = true;
    s.units = s.read.record.xunits;  // the import calibrates the image in these
    return s;
}

SpectrumObject SpectrumFromValues(const double* counts, std::size_t count, double offsetKev,
                                  double stepKev, const AcquisitionValues& values,
                                  const std::optional<std::string>& file,
                                  const std::optional<std::string>& name) {
    // Both checks run before anything is copied, so bad input throws before the channel array is
    // allocated.
    CheckChannels(count);
    CheckCalibration(offsetKev, stepKev);
    SpectrumObject s;
    // The import sees the same header a file would give. hasFile and hasName, set below, record
    // what the caller actually gave.
    s.read = xrayutils::AsImported(file.value_or(""),
                                   HeaderRecord(counts, count, offsetKev, stepKev, values));
    s.hasFile = file.has_value();
    // When only a file is given, hasName is true and read.name stays as the import set it. A given
    // name then replaces that value.
    s.hasName = name.has_value() || file.has_value();
    if (name)
        s.read.name = *name;
    return s;
}

Json MetadataOf(const SpectrumObject& spectrum) {
    // Builds the program's record for an evaluation that holds just this spectrum and keeps its
    // "spectrum" block. The header values therefore come out under the same keys and in the same
    // units as in a record the program writes.
    xrayutils::SpectrumEvaluation unevaluated;
    unevaluated.spectrum = spectrum.read;
    Json metadata = xrayutils::NiOxRecord(unevaluated)["spectrum"];
    const EMSASpectrum& r = spectrum.read.record;
    // Whether the keyword was read decides null, not the text. A TITLE line that was read but
    // empty gives an empty string, while an unread one gives null.
    metadata["title"] = TextOrNull(r, "TITLE", r.title);
    metadata["owner"] = TextOrNull(r, "OWNER", r.owner);
    metadata["signal_type"] = TextOrNull(r, "SIGNALTYPE", r.signaltypeText);
    // comments has no null case; a spectrum with no comments gives an empty list.
    metadata["comments"] = r.comments;
    return metadata;
}

std::string ReportName(const SpectrumObject& spectrum) {
    if (spectrum.hasName)
        return spectrum.read.name;
    const EMSASpectrum& r = spectrum.read.record;
    // Without a name, the title is used only if a TITLE keyword was read.
    return r.keywordsRead.count("TITLE") != 0 ? r.title : std::string();
}

}  // namespace xraypy
