// DataSection: how a file's channel data stand against its NPOINTS, for callers that take
// whole spectra only (the QC history). The reader itself fills what a file lacks, as the
// module must: a channel without a number repeats the one before it, and once the data run
// out the last line repeats. This tells what the file really gave.
//
// The data end at the end of the text or at the first line that starts with '#' (the
// ENDOFDATA line, or any other keyword). A place of a channel holds something that is not a
// number when its line (one value per line, x,y pairs) or its column (several values per
// line) does not begin with a number. Throws SpectrumFileError as ReadHeader does.
#ifndef XRAY_EMSA_DATASECTION_H
#define XRAY_EMSA_DATASECTION_H

#include <cstdint>
#include <string>

#include "emsa/EMSAReader.h"

namespace xray {

struct DataSection {
    int32_t npoints = 0;              // the channels the header announces
    int32_t valuesGiven = 0;          // channel places the data gave before they ended
    int32_t firstWithoutNumber = -1;  // the first channel whose place holds no number; -1 none

    bool Whole() const { return valuesGiven == npoints && firstWithoutNumber < 0; }
};

// The data section of a source whose header ReadHeader has just read into `header`.
DataSection InspectDataSection(SpectrumSource& source, const EMSASpectrum& header);

// The header and data section of the file at `path`; a file that cannot be opened throws
// SpectrumFileError as ReadSpectrumFile does.
DataSection InspectSpectrumFileData(const std::string& path);

}  // namespace xray

#endif  // XRAY_EMSA_DATASECTION_H
