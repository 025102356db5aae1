/*
 * Pins down which days each period preset covers on the expenses screen and on the dashboard,
 * using fixed clocks instead of the current time. A table runs its clocks through both range
 * functions; the other tests cover picked custom dates, the days the pickers offer and the preset
 * names. A range starts at midnight and ends at the midnight after its last day, while CustomDates
 * holds the last day itself.
 */
#include <gtest/gtest.h>

#include "core/reports/report_ranges.h"

namespace {

DateTime day(int year, int month, int dayOfMonth) { return DateTime::local(year, month, dayOfMonth); }

// One row pairs a clock and a preset with the range expected from each function. The name is
// printed with a failure, since the rows share the same checks.
struct RangeCase {
  const char* name;
  DateTime now;
  RangePreset preset;
  DateRange expenses;
  DateRange reports;
};

// Both screens from one clock: the expenses screen ends "This week" and "This month" at
// tomorrow 00:00, the dashboard at the next Monday and the 1st of the next month.
TEST(ReportRanges, EachScreenKeepsItsOwnTable) {
  const DateTime wednesday = DateTime::local(2025, 4, 16, 15, 30);
  // The last second of a week: tomorrow is the next Monday, so both screens end on 21 April.
  const DateTime sunday = DateTime::local(2025, 4, 20, 23, 59, 59);
  // One second into a week: the start must be this same day, not the Monday before.
  const DateTime monday = DateTime::local(2025, 4, 14, 0, 0, 1);
  const DateTime newYearsEve = DateTime::local(2025, 12, 31, 9);  // a Wednesday
  // A Sunday, so the week runs from 25 December to 1 January and both screens end in the new year.
  const DateTime sundayAtYearEnd = DateTime::local(2023, 12, 31, 18);
  // The month before lies in the previous year, so December 2024 is expected.
  const DateTime january = DateTime::local(2025, 1, 15, 10);
  // On the 1st the expenses range shrinks to a single day, 1 to 2 April, while the dashboard still
  // spans the whole month.
  const DateTime firstOfMonth = DateTime::local(2025, 4, 1, 8);
  const std::vector<RangeCase> cases = {
      {"today",
       wednesday,
       RangePreset::today,
       {day(2025, 4, 16), day(2025, 4, 17)},
       {day(2025, 4, 16), day(2025, 4, 17)}},
      {"week on Wednesday",
       wednesday,
       RangePreset::thisWeek,
       {day(2025, 4, 14), day(2025, 4, 17)},
       {day(2025, 4, 14), day(2025, 4, 21)}},
      {"week on Sunday",
       sunday,
       RangePreset::thisWeek,
       {day(2025, 4, 14), day(2025, 4, 21)},
       {day(2025, 4, 14), day(2025, 4, 21)}},
      {"week on Monday",
       monday,
       RangePreset::thisWeek,
       {day(2025, 4, 14), day(2025, 4, 15)},
       {day(2025, 4, 14), day(2025, 4, 21)}},
      {"week over the year's end",
       sundayAtYearEnd,
       RangePreset::thisWeek,
       {day(2023, 12, 25), day(2024, 1, 1)},
       {day(2023, 12, 25), day(2024, 1, 1)}},
      {"week of New Year's Eve",
       newYearsEve,
       RangePreset::thisWeek,
       {day(2025, 12, 29), day(2026, 1, 1)},
       {day(2025, 12, 29), day(2026, 1, 5)}},
      {"month",
       wednesday,
       RangePreset::thisMonth,
       {day(2025, 4, 1), day(2025, 4, 17)},
       {day(2025, 4, 1), day(2025, 5, 1)}},
      {"month in December",
       newYearsEve,
       RangePreset::thisMonth,
       {day(2025, 12, 1), day(2026, 1, 1)},
       {day(2025, 12, 1), day(2026, 1, 1)}},
      {"month on its 1st",
       firstOfMonth,
       RangePreset::thisMonth,
       {day(2025, 4, 1), day(2025, 4, 2)},
       {day(2025, 4, 1), day(2025, 5, 1)}},
      {"last month",
       wednesday,
       RangePreset::lastMonth,
       {day(2025, 3, 1), day(2025, 4, 1)},
       {day(2025, 3, 1), day(2025, 4, 1)}},
      {"last month in January",
       january,
       RangePreset::lastMonth,
       {day(2024, 12, 1), day(2025, 1, 1)},
       {day(2024, 12, 1), day(2025, 1, 1)}},
      {"custom at first",
       wednesday,
       RangePreset::custom,
       {day(2025, 4, 1), day(2025, 4, 17)},
       {day(2025, 4, 1), day(2025, 4, 17)}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken from the row's own clock: 16 April gives 1 to 16 April, which the custom row expects
    // as a range ending on 17 April.
    const CustomDates custom = CustomDates::initial(c.now);
    EXPECT_EQ(expenseRange(c.preset, c.now, custom), c.expenses);
    EXPECT_EQ(reportRange(c.preset, c.now, custom), c.reports);
  }
}

TEST(ReportRanges, CustomDatesNeverCross) {
  const DateTime now = DateTime::local(2025, 4, 16, 15, 30);
  CustomDates custom = CustomDates::initial(now);
  EXPECT_EQ(custom, (CustomDates{day(2025, 4, 1), day(2025, 4, 16)}));

  // One day picked at both ends covers that whole day.
  custom.pickStart(day(2025, 4, 10));
  // Equal dates do not cross, so the start stays. The range ends a day after the picked end;
  // without that day it would be empty.
  custom.pickEnd(day(2025, 4, 10));
  EXPECT_EQ(expenseRange(RangePreset::custom, now, custom), (DateRange{day(2025, 4, 10), day(2025, 4, 11)}));

  custom.pickStart(day(2025, 4, 12));  // after the end: the end follows
  EXPECT_EQ(custom, (CustomDates{day(2025, 4, 12), day(2025, 4, 12)}));
  custom.pickEnd(day(2025, 3, 30));  // before the start: the start follows
  EXPECT_EQ(custom, (CustomDates{day(2025, 3, 30), day(2025, 3, 30)}));
  // An end after the start moves only the end, so the start stays at 30 March and the range runs
  // up to 3 April.
  custom.pickEnd(day(2025, 4, 2));
  EXPECT_EQ(reportRange(RangePreset::custom, now, custom), (DateRange{day(2025, 3, 30), day(2025, 4, 3)}));
}

TEST(ReportRanges, PickersOfferTheDaysFrom2020ToTomorrow) {
  // An hour before the new year, tomorrow already lies in 2026, so the added day must carry over
  // month and year.
  const DatePickerBounds bounds = rangeDatePickerBounds(DateTime::local(2025, 12, 31, 23, 0));
  EXPECT_EQ(bounds.first, day(2020, 1, 1));
  EXPECT_EQ(bounds.last, day(2026, 1, 1));
}

TEST(ReportRanges, PresetNames) {
  QStringList names;
  // The order counts as well as the names, and it fits the numbers the workspace test clicks:
  // reportPreset-3 for Last month and reportPreset-4 for Custom.
  for (RangePreset preset : kRangePresets) names << rangePresetName(preset);
  EXPECT_EQ(names, (QStringList{"Today", "This week", "This month", "Last month", "Custom"}));
}

}  // namespace
