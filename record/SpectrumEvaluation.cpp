/*
 * Reads an EMSA file into the 4-byte-real form the module's evaluations use, then runs those
 * evaluations. ReadSpectrumAsImported turns away folders and empty files, reads the file and
 * passes the record to AsImported, which narrows the channels and the calibration.
 * EvaluateSpectrum hands the narrowed spectrum, the header's acquisition values and its times to
 * EvaluateNiOxSpectrum, then fails impossible figures. A read failure travels as readError and
 * stops the evaluation.
 */
#include "record/SpectrumEvaluation.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

#include "emsa/EMSAReader.h"
#include "niox/NiOxWindows.h"
#include "port/Platform.h"

namespace xrayutils {

using namespace xray;

namespace {

EnergyCountTable TableOf(const ModuleSpectrum& s, size_t rows) {
    // The table points into `s.counts`, so `s` must outlive the table's use.
    return MakeEnergyCountTable(s.counts.data(), static_cast<int32_t>(rows), s.offset, s.step);
}

// A folder or an empty file, said so; the reader would only find no SPECTRUM line.
std::string NotASpectrumFile(const std::string& path) {
    namespace fs = std::filesystem;
    // The error_code overloads keep filesystem failures from throwing. A path that cannot be
    // inspected falls through to the reader, which reports it.
    std::error_code error;
    if (fs::is_directory(path, error))
        return "\"" + path + "\" is a folder, not a spectrum file.";
    // Only a size read without error counts as empty.
    if (fs::is_regular_file(path, error) && fs::file_size(path, error) == 0 && !error)
        return "The spectrum file \"" + path + "\" is empty.";
    return "";
}

}  // namespace

NiOxSpectrum ModuleSpectrum::AsNiOxSpectrum() const {
    return NiOxSpectrum{counts.data(), static_cast<int32_t>(counts.size()), offset, step};
}

ReadSpectrum ReadSpectrumAsImported(const std::string& path) {
    ReadSpectrum s;
    s.file = path;
    s.name = port::PathBaseName(path);
    s.readError = NotASpectrumFile(path);
    if (!s.readError.empty())
        return s;
    try {
        // Only bad_alloc escapes; the message of any other exception becomes readError.
        return AsImported(path, ReadSpectrumFile(path));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        s.readError = e.what();
        return s;
    }
}

ReadSpectrum AsImported(const std::string& file, EMSASpectrum record) {
    ReadSpectrum s;
    s.file = file;
    s.name = port::PathBaseName(file);
    s.record = std::move(record);
    // No channels is reported as a read failure, so the evaluation never sees an empty spectrum.
    if (s.record.npoints == 0) {
        s.readError = "The spectrum file \"" + file + "\" holds no channels.";
        return s;
    }
    // Narrowed through float variables: GCC 12 at -O2 drops the narrowing of a pair of
    // double(float(x)) expressions it vectorises together.
    s.counts.reserve(s.record.npoints);
    for (const float value : s.record.channels)
        s.counts.push_back(value);
    s.offset = static_cast<float>(s.record.offset);
    s.step = static_cast<float>(s.record.xperchan);
    return s;
}

AcquisitionTimes TimesOf(const EMSASpectrum& record) {
    AcquisitionTimes times;
    // A time the header did not give is left at its default.
    if (record.keywordsRead.count("LIVETIME") != 0)
        times.liveTime = record.livetime;
    if (record.keywordsRead.count("REALTIME") != 0)
        times.realTime = record.realtime;
    return times;
}

// Unlike TimesOf, this takes each header value whether or not its keyword was read.
SolidAngleInput AcquisitionOf(const EMSASpectrum& record, double thickness) {
    SolidAngleInput in;
    in.filmThickness = thickness;
    in.voltage = record.beamkv;
    in.xTilt = record.xtiltstge;
    in.yTilt = record.ytiltstge;
    in.probeCurrent = record.probecur;
    in.liveTime = record.livetime;
    return in;
}

SpectrumEvaluation EvaluateSpectrumFile(const std::string& path, const NiOxSelection& selection,
                                        std::optional<double> thickness) {
    return EvaluateSpectrum(ReadSpectrumAsImported(path), selection, thickness);
}

SpectrumEvaluation EvaluateSpectrum(ReadSpectrum spectrum, const NiOxSelection& selection,
                                    std::optional<double> thickness) {
    SpectrumEvaluation e;
    e.spectrum = std::move(spectrum);
    e.selection = selection;
    e.thickness = thickness;
    if (!e.spectrum.readError.empty())
        return e;
    // A missing thickness is passed as 0.
    e.results = EvaluateNiOxSpectrum(e.spectrum.AsNiOxSpectrum(), selection,
                                     AcquisitionOf(e.spectrum.record, thickness.value_or(0)),
                                     TimesOf(e.spectrum.record));
    FailImpossibleFigures(e.results);
    return e;
}

Contamination ContaminationAgainst(const ModuleSpectrum& file, const ModuleSpectrum& reference) {
    // Only the reference is cut to the shorter length. With 2048 file channels and 1024 reference
    // channels, the file table keeps all 2048 rows and the reference table has 1024.
    const size_t rows = std::min(file.counts.size(), reference.counts.size());
    return EvaluateContaminationOfSpectra(TableOf(file, file.counts.size()),
                                          TableOf(reference, rows));
}

}  // namespace xrayutils
