// IsoTime: acquisition times as the QC history writes them, ISO 8601 local times without a
// zone, "YYYY-MM-DDThh:mm:ss", so that their order as texts is their order in time.
//
// ParseIsoTime takes "YYYY-MM-DD", "YYYY-MM-DDThh:mm" or "YYYY-MM-DDThh:mm:ss" (a space may
// stand for the T) and gives the calendar time, a day alone at 00:00:00; it gives nothing
// for any other text or for a day that is not in the calendar. Nothing here throws except
// std::bad_alloc.
#ifndef XRAY_RECORD_ISOTIME_H
#define XRAY_RECORD_ISOTIME_H

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "emsa/EMSASpectrum.h"

namespace xrayutils {

std::optional<xray::CalendarTime> ParseIsoTime(std::string_view text);

// Whether `text` names a day without a time of day ("YYYY-MM-DD").
bool IsIsoDay(std::string_view text);

// "YYYY-MM-DDThh:mm:ss" of a calendar time (CalendarTime counts months from 0).
std::string IsoTimeText(const xray::CalendarTime& time);
// The same of a broken-down time of the C library (years from 1900, months from 0).
std::string IsoTimeText(const std::tm& time);

// A date of the proleptic Gregorian calendar, months from 1 to 12.
struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

// Days since 1970-01-01 of a date, and the date of a day.
long DaysFromCivil(int year, int month, int day);
CivilDate CivilFromDays(long days);

// Days since 1970-01-01T00:00:00 of a time ParseIsoTime takes, or of one with a trailing "Z"
// (a recorded UTC time). Throws std::invalid_argument naming the text otherwise.
double DaysSinceEpoch(std::string_view iso);

// Whether the fields form a calendar time: a year of four digits, a day of its month, a
// second up to 60 (a leap second).
bool IsCalendarTime(const xray::CalendarTime& time);

}  // namespace xrayutils

#endif  // XRAY_RECORD_ISOTIME_H
