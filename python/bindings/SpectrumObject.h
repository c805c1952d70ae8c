// SpectrumObject: the spectrum behind a Python Spectrum, held as the module's evaluations see
// it: a ReadSpectrum (record/SpectrumEvaluation.h) whose channels and calibration are narrowed
// to 4-byte reals, with the header record the acquisition values come from.
//
// A spectrum from a file is read exactly as `xrayutils niox` reads it, so its records are the
// program's. A spectrum from elsewhere (a HyperSpy signal, a numpy array) gets the header
// record a file with the same values would have given: each value given counts as a header
// line that was read, each one absent as a line the file lacks (null in the records, 0 where
// the solid angle reads it, as for a file). Its "file" and "name" are null where none is given.
//
// The object owns everything it holds; Python shares it through std::shared_ptr. Nothing here
// needs the GIL except SpectrumFromFile, which reads the file without it and raises Python
// errors with it.
#ifndef XRAY_PYTHON_SPECTRUMOBJECT_H
#define XRAY_PYTHON_SPECTRUMOBJECT_H

#include <cstddef>
#include <optional>
#include <string>

#include "record/NiOxRecord.h"
#include "record/SpectrumEvaluation.h"

namespace xraypy {

struct SpectrumObject {
    xrayutils::ReadSpectrum read;  // never with a readError
    bool hasFile = false;          // read.file names where the spectrum came from
    bool hasName = false;          // read.name is its name
    std::string units = "keV";     // of the calibration, as the report's header shows it
};

// What a spectrum that is not a file may say about its acquisition, in the record's units.
struct AcquisitionValues {
    std::optional<double> beamKv;
    std::optional<double> liveTime;       // s
    std::optional<double> realTime;       // s
    std::optional<double> probeCurrent;   // nA
    std::optional<double> xTilt;          // degrees
    std::optional<double> yTilt;          // degrees
    std::optional<std::string> acquired;  // "YYYY-MM-DD[Thh:mm[:ss]]", local time
    std::optional<std::string> title;
};

// The file at `path` as `xrayutils niox` reads it. REQUIRES: the GIL is held. Raises
// FileNotFoundError, IsADirectoryError or PermissionError when it cannot be opened, ValueError with
// the reader's message when it holds no spectrum.
SpectrumObject SpectrumFromFile(const std::string& path);

// `count` counts at energies offsetKev + stepKev * i, narrowed as the module narrows an
// imported spectrum. Throws std::invalid_argument when there are no channels or more than
// the reader takes, when the calibration is not finite or its step is zero, or when
// `acquired` is given but is not such a time.
SpectrumObject SpectrumFromValues(const double* counts, std::size_t count, double offsetKev,
                                  double stepKev, const AcquisitionValues& values,
                                  const std::optional<std::string>& file,
                                  const std::optional<std::string>& name);

// The header values, in the units the records use: the record's "spectrum" block, then
// "title", "owner", "signal_type" and "comments" as the file writes them (null, or an empty
// list, where it has none).
xrayutils::Json MetadataOf(const SpectrumObject& spectrum);

// The name the module's report shows: the spectrum's name, else its title.
std::string ReportName(const SpectrumObject& spectrum);

}  // namespace xraypy

#endif  // XRAY_PYTHON_SPECTRUMOBJECT_H
