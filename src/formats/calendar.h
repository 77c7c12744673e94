// Calendar dates and day numbers on the Julian Day Number scale (the day
// number the runtime's dates hold), proleptic Gregorian.
#pragma once

#include <cstdint>

namespace qv {

// Converts between calendar dates and day numbers by integer arithmetic on years that begin in
// March. Neither conversion checks its input; valid_date is the separate test.
struct Ymd {
  int year = 0, month = 0, day = 0;
};

inline int32_t day_number(Ymd d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day at
  // the year's end: 2000-01-01 gives a = 1, y = 6799, m = 10 and the result 2451545.
  const int a = (14 - d.month) / 12;
  const int y = d.year + 4800 - a;
  const int m = d.month + 12 * a - 3;
  return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

inline Ymd calendar_date(int32_t jdn) {
  const int a = jdn + 32044;
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  Ymd out;
  out.day = e - (153 * m + 2) / 5 + 1;
  out.month = m + 3 - 12 * (m / 10);
  out.year = 100 * b + d - 4800 + m / 10;
  return out;
}

inline bool valid_date(Ymd d) {
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  // February is listed with 29 days; the last test refuses the 29th outside leap years, such as
  // 1900.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.day > kDays[d.month - 1]) return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return !(d.month == 2 && d.day == 29 && !leap);
}

}  // namespace qv
