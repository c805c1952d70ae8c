// The EMSA/MAS header written for an imported image: dates and clock times turned back into
// the standard's forms, and the signal type left out where the reader would rescale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/EmsaHeader.h"
#include "emsa/SpectrumTagValues.h"

using namespace xray;

namespace {

using dmhost::TagValue;
using xray::EMSAHeaderLine;

// Pads a value below 10 with one leading zero, so 5 gives "05" and 13 gives "13"; used here only
// for hours, minutes and seconds from 0 to 59.
std::string TwoDigits(int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

TEST(StandardTime, UndoesTheImportsClockTextForEveryHourOfTheDay) {
    for (int64_t hour = 0; hour < 24; ++hour) {
        // The minute equals the hour, because the hour stays below 24, and the second is hour*7
        // mod 60. Hour 13, for example, gives 13:13:31, since 91 mod 60 is 31. Hours 0 and 12 are
        // covered as well. The loop thereby checks that StandardTime turns each clock text back
        // into zero-padded 24-hour "HH:MM:SS".
        const ClockTime time{hour, hour % 60, (hour * 7) % 60};
        EXPECT_EQ(xrayutils::StandardTime(ClockText(time)),
                  TwoDigits(hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second))
            << ClockText(time);
    }
}

TEST(StandardTime, TextsThatAreNoTimeOfDayGiveNothing) {
    // Each text must give an empty result: negative fields, "12:0:0 AM", a minute of 60, missing
    // seconds, no AM/PM, an unknown suffix, and trailing text after the suffix.
    for (const char* text :
         {"", "-1:-1:-1 AM", "12:0:0 AM", "1:60:0 PM", "1:5 PM", "1:5:9", "1:5:9 XM", "1:5:9 PM x"})
        EXPECT_EQ(xrayutils::StandardTime(text), "") << text;
}

TEST(StandardDate, MonthNumberBecomesItsName) {
    // The first field is the month and the second the day: "1/12/2010" is 12 January. The day is
    // padded to two digits, and a two-digit year stays as written ("05-DEC-99").
    EXPECT_EQ(xrayutils::StandardDate("1/12/2010"), "12-JAN-2010");
    EXPECT_EQ(xrayutils::StandardDate("12/5/99"), "05-DEC-99");
    // A month of 0 or 13, a missing year, trailing characters and an empty text all give an empty
    // result.
    for (const char* text : {"0/-1/-1", "13/1/2010", "0/0/0", "1/12", "1/12/2010x", ""})
        EXPECT_EQ(xrayutils::StandardDate(text), "") << text;
}

// Collects the keyword of each header line, in the order EmsaHeaderOf produced them.
std::vector<std::string> Keywords(const std::vector<EMSAHeaderLine>& lines) {
    std::vector<std::string> keywords;
    for (const EMSAHeaderLine& line : lines)
        keywords.push_back(line.keyword);
    return keywords;
}

// Builds a two-value image with one calibration (origin 0, the given scale and units). Its only
// tag is EDS:Detector info:Detector type, so the header can differ between the cases below only
// through scale, units and detector type.
dmhost::ImageSnapshot Image(float scale, const std::string& units, const std::string& detector) {
    dmhost::ImageSnapshot image;
    image.values = {1, 2};
    image.calibrations = {dmhost::DimensionCalibration{0.0f, scale, units}};
    image.tags = TagValue::Group(
        "",
        {TagValue::Group("EDS", {TagValue::Group("Detector info",
                                                 {TagValue::String("Detector type", detector)})})});
    return image;
}

bool HasKeyword(const std::vector<EMSAHeaderLine>& lines, const std::string& keyword) {
    const std::vector<std::string> keywords = Keywords(lines);
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

// The cases that keep SIGNALTYPE are keV at 0.01 and at 1 per channel, and eV at 0.5 with a SERIAL
// detector. It is dropped for keV at 2, for eV at 0.05 with PARALL, and for eV at 0.5 with no
// detector type. The SERIAL case also writes ELSDET.
TEST(EmsaHeader, SignalTypeOnlyWhereTheReaderKeepsTheChannelWidth) {
    EXPECT_TRUE(HasKeyword(xrayutils::EmsaHeaderOf(Image(0.01f, "keV", "SIUTW")), "SIGNALTYPE"));
    EXPECT_TRUE(HasKeyword(xrayutils::EmsaHeaderOf(Image(1.0f, "keV", "")), "SIGNALTYPE"));
    EXPECT_FALSE(HasKeyword(xrayutils::EmsaHeaderOf(Image(2.0f, "keV", "")), "SIGNALTYPE"));
    EXPECT_TRUE(HasKeyword(xrayutils::EmsaHeaderOf(Image(0.5f, "eV", "SERIAL")), "SIGNALTYPE"));
    EXPECT_FALSE(HasKeyword(xrayutils::EmsaHeaderOf(Image(0.05f, "eV", "PARALL")), "SIGNALTYPE"));
    EXPECT_FALSE(HasKeyword(xrayutils::EmsaHeaderOf(Image(0.5f, "eV", "")), "SIGNALTYPE"));
    EXPECT_TRUE(HasKeyword(xrayutils::EmsaHeaderOf(Image(0.5f, "eV", "SERIAL")), "ELSDET"));
}

}  // namespace
