// Acquisition times as the QC history takes and writes them.
#include <gtest/gtest.h>

#include "record/IsoTime.h"

namespace {

using xrayutils::DaysSinceEpoch;
using xrayutils::IsIsoDay;
using xrayutils::IsoTimeText;
using xrayutils::ParseIsoTime;

// Normalised parses a text and writes it back, so each expectation compares canonical text; a
// refused text becomes "(none)", which matches no canonical time.
std::string Normalised(const std::string& text) {
    const auto time = ParseIsoTime(text);
    return time ? IsoTimeText(*time) : "(none)";
}

// A bare date reads as midnight, missing seconds read as zero, and a space may stand for the T.
// Second 60 is accepted on a real leap day.
TEST(IsoTimeTest, TheThreeFormsGiveOneText) {
    EXPECT_EQ(Normalised("2026-03-07"), "2026-03-07T00:00:00");
    EXPECT_EQ(Normalised("2026-03-07T09:05"), "2026-03-07T09:05:00");
    EXPECT_EQ(Normalised("2026-03-07 09:05:59"), "2026-03-07T09:05:59");
    EXPECT_EQ(Normalised("2024-02-29T23:59:60"), "2024-02-29T23:59:60") << "a leap day and second";
    // The month field counts from zero, so December is 11.
    EXPECT_EQ(ParseIsoTime("2026-12-31")->month, 11) << "months count from 0";
    EXPECT_TRUE(IsIsoDay("2026-03-07"));
    // IsIsoDay accepts only a bare date, and only one the month has, so a time part or February 30
    // fails.
    EXPECT_FALSE(IsIsoDay("2026-03-07T00:00"));
    EXPECT_FALSE(IsIsoDay("2026-02-30"));
}

// These are refused: partial or unpadded fields, day-first order, days the month lacks, hour 24,
// minute 60, second 61, a wrong separator, a zone suffix, a year under 1000 or signed, and a
// dangling colon.
TEST(IsoTimeTest, TextsThatAreNotCalendarTimesGiveNothing) {
    for (const char* text : {"", "2026", "2026-3-7", "07-03-2026", "2025-02-29", "2026-04-31",
                             "2026-13-01", "2026-00-10", "2026-03-07T24:00", "2026-03-07T09:60",
                             "2026-03-07T09:05:61", "2026-03-07X09:05", "2026-03-07T09:05Z",
                             "2026-03-07T9:05", "0999-01-01", "+026-01-01", "2026-03-07T09:05:"})
        EXPECT_FALSE(ParseIsoTime(text).has_value()) << text;
}

// Days are counted from 1970-01-01 and are negative before it; the time adds a fraction (06:00
// gives 0.25). A trailing Z is read here, although ParseIsoTime refuses it; any unreadable or
// impossible date throws.
TEST(IsoTimeTest, DaysSinceEpochRefusesDaysTheMonthDoesNotHave) {
    EXPECT_EQ(DaysSinceEpoch("1970-01-01"), 0.0);
    EXPECT_EQ(DaysSinceEpoch("2000-03-01T00:00:00"), 11017.0);
    EXPECT_EQ(DaysSinceEpoch("1969-12-31"), -1.0);
    EXPECT_DOUBLE_EQ(DaysSinceEpoch("2026-01-05T12:00:00"), 20458.5);
    EXPECT_DOUBLE_EQ(DaysSinceEpoch("2026-01-05 06:00"), 20458.25);
    EXPECT_DOUBLE_EQ(DaysSinceEpoch("2026-01-05T06:00:00Z"), 20458.25);
    for (const char* bad : {"", "2026", "2026-1-5", "2026-13-01", "2026-01-05T25:00", "05.01.2026",
                            "2026-01-05X", "2026-01-05T06", "2026-02-31", "2025-02-29"})
        EXPECT_THROW(DaysSinceEpoch(bad), std::invalid_argument) << bad;
}

}  // namespace
