/*
 * Parses and prints ISO 8601 day-and-time text and converts between civil dates and day counts.
 * ParseIsoTime reads fields at fixed positions into a CalendarTime with a 0-based month. It lets
 * IsCalendarTime reject any field out of range, so a bad digit or an impossible date gives nullopt
 * rather than an error. DaysSinceEpoch chains that parse with DaysFromCivil, which, like
 * CivilFromDays, uses a 1-based month.
 */
#include "record/IsoTime.h"

#include <cstdio>
#include <stdexcept>

namespace xrayutils {

using xray::CalendarTime;

namespace {

// The digits of text[at, at + count) as a number, or -1 when any is not a digit.
int Digits(std::string_view text, size_t at, size_t count) {
    int value = 0;
    for (size_t k = at; k < at + count; ++k) {
        // A non-digit gives -1, which every caller's range check rejects.
        if (text[k] < '0' || text[k] > '9')
            return -1;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

bool IsLeapYear(int year) {
    // 1900 is not a leap year; 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {  // month from 0
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && IsLeapYear(year) ? 29 : kDays[month];
}

}  // namespace

bool IsCalendarTime(const CalendarTime& t) {
    return t.year >= 1000 && t.year <= 9999 && t.month >= 0 && t.month <= 11 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

bool IsIsoDay(std::string_view text) {
    return text.size() == 10 && ParseIsoTime(text).has_value();
}

std::optional<CalendarTime> ParseIsoTime(std::string_view text) {
    // YYYY-MM-DD[Thh:mm[:ss]]
    //           10   13  16
    if (text.size() != 10 && text.size() != 16 && text.size() != 19)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-')
        return std::nullopt;
    CalendarTime t;
    t.year = Digits(text, 0, 4);
    // A -1 from Digits becomes -2 here and still fails IsCalendarTime.
    t.month = Digits(text, 5, 2) - 1;
    t.day = Digits(text, 8, 2);
    t.hour = t.minute = t.second = 0;
    if (text.size() >= 16) {
        // Either 'T' or a space may separate the day from the time.
        if ((text[10] != 'T' && text[10] != ' ') || text[13] != ':')
            return std::nullopt;
        t.hour = Digits(text, 11, 2);
        t.minute = Digits(text, 14, 2);
    }
    if (text.size() == 19) {
        if (text[16] != ':')
            return std::nullopt;
        t.second = Digits(text, 17, 2);
    }
    if (!IsCalendarTime(t))
        return std::nullopt;
    return t;
}

long DaysFromCivil(int year, int month, int day) {
    // Month is 1-based, and January and February count as the end of the previous year. For
    // example, 1970-03-01 gives era 4, yearOfEra 370, dayOfYear 0 and dayOfEra 135139, so the
    // result is 584388 + 135139 - 719468 = 59.
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate CivilFromDays(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // The month comes out 1-based, so 59 days gives back 1970, 3, 1.
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{static_cast<int>(yearOfEra + era * 400 + (month <= 2)), month, day};
}

double DaysSinceEpoch(std::string_view iso) {
    const std::string_view local =
        !iso.empty() && iso.back() == 'Z' ? iso.substr(0, iso.size() - 1) : iso;
    const std::optional<CalendarTime> t = ParseIsoTime(local);
    if (!t)
        throw std::invalid_argument("not an ISO 8601 date and time: \"" + std::string(iso) + "\"");
    const double day = static_cast<double>(DaysFromCivil(t->year, t->month + 1, t->day));
    // The time adds a fraction of a day, so "1970-03-01T12:00" gives 59 + 43200/86400 = 59.5.
    return day + (t->hour * 3600 + t->minute * 60 + t->second) / 86400.0;
}

std::string IsoTimeText(const CalendarTime& t) {
    char text[64];
    // The month is printed 1-based, and seconds are always written, even when the parsed text had
    // none.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(t.year),
                  static_cast<int>(t.month + 1), static_cast<int>(t.day), static_cast<int>(t.hour),
                  static_cast<int>(t.minute), static_cast<int>(t.second));
    return text;
}

std::string IsoTimeText(const std::tm& t) {
    CalendarTime c;
    // tm counts years from 1900 and months from 0, the same month base as CalendarTime.
    c.year = t.tm_year + 1900;
    c.month = t.tm_mon;
    c.day = t.tm_mday;
    c.hour = t.tm_hour;
    c.minute = t.tm_min;
    c.second = t.tm_sec;
    return IsoTimeText(c);
}

}  // namespace xrayutils
