#include "emsa/DataSection.h"

#include <algorithm>

#include "emsa/NumberScanner.h"

namespace xray {

namespace {

// The next data line, or false once the data have ended.
bool NextDataLine(LineReader& lines, std::string_view& line) {
    return lines.Next(line) && (line.empty() || line.front() != '#');
}

// The number of channel places a line gives, `wanted` at most, and whether each began with a
// number; a place without one is noted at `channel` + its column.
int32_t CountValues(std::string_view line, int32_t wanted, bool pairs, int32_t channel,
                    DataSection& data) {
    LineScanner scan(line);
    double value = 0.0;
    for (int32_t column = 0; column < wanted; ++column) {
        bool number = scan.Number(value);
        if (pairs) {
            scan.SkipSeparator();
            number = number && scan.Number(value);
        }
        scan.SkipSeparator();
        if (!number && data.firstWithoutNumber < 0)
            data.firstWithoutNumber = channel + column;
    }
    return wanted;
}

}  // namespace

DataSection InspectDataSection(SpectrumSource& source, const EMSASpectrum& header) {
    DataSection data;
    data.npoints = header.npoints;
    const bool pairs = header.xy;
    const int32_t perLine = pairs ? 1 : std::max<int32_t>(1, header.ncolumns);
    std::string_view line;
    while (data.valuesGiven < data.npoints && NextDataLine(source.lines(), line)) {
        const int32_t wanted = std::min(perLine, data.npoints - data.valuesGiven);
        data.valuesGiven += CountValues(line, wanted, pairs, data.valuesGiven, data);
    }
    return data;
}

DataSection InspectSpectrumFileData(const std::string& path) {
    std::optional<SpectrumSource> file = OpenSpectrumFile(path);
    if (!file)
        throw SpectrumFileError("Could not open the spectrum file \"" + path + "\".");
    EMSASpectrum header;
    ReadHeader(*file, header);
    return InspectDataSection(*file, header);
}

}  // namespace xray
