/*
 * Writes a spectrum image snapshot to disk, either as channel,energy,value CSV or as EMSA text.
 * Both writers format each value through ValueText, which picks the formatting from the image's
 * data type. Both go through OutputFile, which throws when the file cannot be opened or when not
 * all of it reached the disk, so a caller sees either a complete file or an exception.
 */
#include "cli/ImageFiles.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/EmsaHeader.h"
#include "cli/ImageDescription.h"
#include "emsa/EMSAWriter.h"

namespace xrayutils {
namespace {

// A file written whole or not at all as far as the caller can tell: Close reports any
// failure to open, write or flush it.
class OutputFile {
  public:
    // Binary mode keeps "\n" as written, with no newline translation on any platform.
    explicit OutputFile(const std::string& path) : fPath(path), fOut(path, std::ios::binary) {
        if (!fOut)
            throw std::runtime_error("cannot write " + fPath);
    }
    std::ostream& stream() { return fOut; }
    void Close() {
        // The state is tested after close, which flushes, so a write error that only shows up at
        // the flush is still reported.
        fOut.close();
        if (!fOut)
            throw std::runtime_error("could not write all of " + fPath);
    }

  private:
    std::string fPath;
    std::ofstream fOut;
};

std::string ValueText(const dmhost::ImageSnapshot& image, size_t i) {
    // A 4-byte real image is narrowed back to float before formatting; any other type goes through
    // FormatDouble.
    if (image.dataType == dmhost::kReal4Data)
        return FormatReal4(static_cast<float>(image.values[i]));
    return FormatDouble(image.values[i]);
}

}  // namespace

void WriteImageCsv(const dmhost::ImageSnapshot& image, const std::string& path) {
    const dmhost::DimensionCalibration calibration =
        image.calibrations.empty() ? dmhost::DimensionCalibration() : image.calibrations[0];
    OutputFile file(path);
    std::ostream& out = file.stream();
    out << "channel,energy,value\n";
    for (size_t i = 0; i < image.values.size(); ++i) {
        // Energy of channel i is origin + scale × i: with origin -0.1 and scale 0.01, channel 20
        // is at 0.1.
        const double energy = static_cast<double>(calibration.origin) +
                              static_cast<double>(calibration.scale) * static_cast<double>(i);
        out << i << "," << FormatDouble(energy) << "," << ValueText(image, i) << "\n";
    }
    file.Close();
}

void WriteImageEmsa(const dmhost::ImageSnapshot& image, const std::string& path) {
    std::vector<std::string> values;
    values.reserve(image.values.size());
    // Every value is formatted first, and the whole EMSA text is then written in one insertion.
    for (size_t i = 0; i < image.values.size(); ++i)
        values.push_back(ValueText(image, i));
    OutputFile file(path);
    file.stream() << xray::EMSAFileText(EmsaHeaderOf(image), values, kEmsaValuesPerLine);
    file.Close();
}

}  // namespace xrayutils
