/*
 * Turns date-times and month counts into the ISO texts the user sees, decoding whole days with
 * DecodeDateTime and printing them with snprintf into fixed buffers.
 */
#include "app/run/DayText.h"

#include <cmath>
#include <cstdio>

#include "vuzuz/Dates.h"

namespace vz::app {

std::string IsoDayText(double dateTime) {
  const DateTimeParts p = DecodeDateTime(std::floor(dateTime));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  return text;
}

std::string IsoSecondText(double dateTime) {
  const double seconds = std::round(dateTime * 86400.0);
  // Rounding first and then splitting keeps the day and the time together: a value a fraction of a
  // second before midnight prints as the next day's 00:00:00.
  const double day = std::floor(seconds / 86400.0);
  const int second = static_cast<int>(seconds - day * 86400.0);
  const DateTimeParts p = DecodeDateTime(day);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, second / 3600,
                second / 60 % 60, second % 60);
  return text;
}

std::string IsoMonthText(int month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", month / 12, month % 12 + 1);
  return text;
}

}  // namespace vz::app
