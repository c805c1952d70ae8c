/*
 * Builds EMSA/MAS file text: EMSALineText pads each header line, EMSADateText formats the date,
 * and EMSAFileText joins the header lines, the SPECTRUM marker, the values and the ENDOFDATA line.
 */
#include "emsa/EMSAWriter.h"

#include <cstdio>

namespace xray {

namespace {

// Keyword and "-unit" together are padded to this width: "BEAMKV" with unit "kV" takes 6 + 3
// characters, gets 3 spaces, and its colon lands in column 14.
constexpr size_t kKeywordField = 12;  // columns 2 to 13, after the '#'

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string EMSALineText(const EMSAHeaderLine& line) {
    const std::string unit = line.unit.empty() ? std::string() : "-" + line.unit;
    std::string field = line.keyword;
    // Spaces go between keyword and unit; a keyword plus unit of 12 or more characters gets none.
    if (field.size() + unit.size() < kKeywordField)
        field.append(kKeywordField - field.size() - unit.size(), ' ');
    return "#" + field + unit + ": " + line.value + "\n";
}

std::string EMSADateText(int day, int month, int year) {
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // The 1-based month minus one indexes the table.
    return TwoDigits(day) + "-" + kMonths[month - 1] + "-" + std::to_string(year);
}

std::string EMSAFileText(const std::vector<EMSAHeaderLine>& header,
                         const std::vector<std::string>& values, int valuesPerLine) {
    std::string text;
    for (const EMSAHeaderLine& line : header)
        text += EMSALineText(line);
    text += EMSALineText({"SPECTRUM", "", "Spectral Data Starts Here"});
    const size_t perLine = static_cast<size_t>(valuesPerLine);
    for (size_t i = 0; i < values.size(); ++i) {
        // With five values and perLine 2, lines break after the second, fourth and fifth values.
        const bool lineEnd = (i + 1) % perLine == 0 || i + 1 == values.size();
        text += values[i];
        text += lineEnd ? "\n" : ", ";
    }
    text += EMSALineText({"ENDOFDATA", "", ""});
    return text;
}

}  // namespace xray
