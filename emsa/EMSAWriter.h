// EMSAWriter: the text of a standard-layout EMSA/MAS file (ISO 22029), for the files the
// program writes: simulated spectra and imported images written back.
//
// Header lines are "#KEYWORD-unit: value" with the keyword and its unit filling columns 2 to
// 13, so the colon stands in column 14 and the value starts in column 16 (a longer keyword
// pushes them right). The data follow the SPECTRUM line, `valuesPerLine` values a line
// separated by ", ", and the file ends with the ENDOFDATA line. Values are written as the
// caller formats them. Nothing here throws except std::bad_alloc.
#ifndef XRAY_EMSA_EMSAWRITER_H
#define XRAY_EMSA_EMSAWRITER_H

#include <string>
#include <vector>

namespace xray {

struct EMSAHeaderLine {
    std::string keyword;
    std::string unit;  // empty for most keywords
    std::string value;
};

// One header line with its line break.
std::string EMSALineText(const EMSAHeaderLine& line);

// DATE as the standard writes it, "DD-MMM-YYYY" ("05-JAN-2026"); `month` from 1 to 12, the
// year as given. REQUIRES: 1 <= month <= 12.
std::string EMSADateText(int day, int month, int year);

// The header lines, the SPECTRUM line, the values and the ENDOFDATA line.
// REQUIRES: valuesPerLine >= 1.
std::string EMSAFileText(const std::vector<EMSAHeaderLine>& header,
                         const std::vector<std::string>& values, int valuesPerLine);

}  // namespace xray

#endif  // XRAY_EMSA_EMSAWRITER_H
