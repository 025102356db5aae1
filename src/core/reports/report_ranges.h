#pragma once

#include <QString>

#include "core/values/date_time.h"

// The date ranges of the expenses screen and the reports dashboard. Both offer the same
// presets and custom dates, but each keeps its own table of ends: the expenses screen
// ends "This week" and "This month" at tomorrow 00:00, the dashboard at the next Monday
// and at the 1st of the next month. Every bound is local; the start belongs to the range,
// the end does not.

enum class RangePreset { today, thisWeek, thisMonth, lastMonth, custom };

inline constexpr RangePreset kRangePresets[] = {RangePreset::today, RangePreset::thisWeek,
                                                RangePreset::thisMonth, RangePreset::lastMonth,
                                                RangePreset::custom};

// "Today", "This week", "This month", "Last month", "Custom".
QString rangePresetName(RangePreset preset);

struct DateRange {
  DateTime start;
  DateTime end;
  friend bool operator==(const DateRange&, const DateRange&) = default;
};

// The custom dates a screen keeps (each 00:00 of its day) and how a picked date moves
// the other one so that the start never lies after the end.
struct CustomDates {
  DateTime start;  // the 1st of the current month at first
  DateTime end;    // today at first

  static CustomDates initial(const DateTime& now);
  void pickStart(const DateTime& picked);
  void pickEnd(const DateTime& picked);
  friend bool operator==(const CustomDates&, const CustomDates&) = default;
};

// What the date pickers of both screens offer: 1 January 2020 to tomorrow.
struct DatePickerBounds {
  DateTime first;
  DateTime last;
};
DatePickerBounds rangeDatePickerBounds(const DateTime& now);

// The expenses screen's table: "This week" and "This month" end at tomorrow 00:00.
DateRange expenseRange(RangePreset preset, const DateTime& now, const CustomDates& custom);
// The dashboard's table: they end at the next Monday and at the 1st of the next month.
DateRange reportRange(RangePreset preset, const DateTime& now, const CustomDates& custom);
