/*
 * Turns a preset and the current moment into a start and an end. Both tables first reduce the
 * moment to local midnight and a weekday number, then find their bounds by adding 24-hour spans or
 * by building the first of a month. The custom preset leaves the switch and ends in customRange,
 * which both tables share. That function does not compare its two dates; pickStart and pickEnd are
 * what keep them in order.
 */
#include "core/reports/report_ranges.h"

namespace {

constexpr qint64 kDaySeconds = 24 * 60 * 60;

// A number of days as that many 24-hour spans, as the ranges are defined.
DateTime plusDays(const DateTime& value, int days) { return value.addSeconds(qint64(days) * kDaySeconds); }

DateTime firstOfMonth(int year, int month) { return DateTime::local(year, month, 1); }

DateTime firstOfThisMonth(const DateTime& today) { return firstOfMonth(today.year(), today.month()); }

// January steps back into the previous year: 15 January 2025 gives 1 December 2024.
DateTime firstOfLastMonth(const DateTime& today) {
  return today.month() == 1 ? firstOfMonth(today.year() - 1, 12)
                            : firstOfMonth(today.year(), today.month() - 1);
}

DateTime firstOfNextMonth(const DateTime& today) {
  return today.month() == 12 ? firstOfMonth(today.year() + 1, 1)
                             : firstOfMonth(today.year(), today.month() + 1);
}

// 1 for Monday to 7 for Sunday.
int weekday(const DateTime& today) { return today.toQDateTime().date().dayOfWeek(); }

DateTime dayOf(const DateTime& value) { return value.toLocal().startOfDay(); }

struct Shared {
  DateTime today;
  int w;
};

Shared sharedOf(const DateTime& now) {
  const DateTime today = dayOf(now);
  return {today, weekday(today)};
}

// The end date itself is included: 3 to 5 June becomes 3 June 00:00 up to 6 June 00:00, and two
// equal dates cover that one day.
DateRange customRange(const CustomDates& custom) {
  return {dayOf(custom.start), plusDays(dayOf(custom.end), 1)};
}

}  // namespace

QString rangePresetName(RangePreset preset) {
  switch (preset) {
    case RangePreset::today: return QStringLiteral("Today");
    case RangePreset::thisWeek: return QStringLiteral("This week");
    case RangePreset::thisMonth: return QStringLiteral("This month");
    case RangePreset::lastMonth: return QStringLiteral("Last month");
    case RangePreset::custom: break;
  }
  return QStringLiteral("Custom");
}

CustomDates CustomDates::initial(const DateTime& now) {
  const DateTime today = dayOf(now);
  return {firstOfThisMonth(today), today};
}

// With 1 to 10 June held, picking 15 June moves the end to 15 June as well, while picking 5 June
// leaves the end alone.
void CustomDates::pickStart(const DateTime& picked) {
  start = picked;
  if (end < picked) end = picked;
}

void CustomDates::pickEnd(const DateTime& picked) {
  end = picked;
  if (start > picked) start = picked;
}

DatePickerBounds rangeDatePickerBounds(const DateTime& now) {
  // The span is added before the cut to midnight, so the last date offered is a plain 00:00 like
  // the other bounds.
  return {DateTime::local(2020, 1, 1), dayOf(now.addSeconds(kDaySeconds))};
}

DateRange expenseRange(RangePreset preset, const DateTime& now, const CustomDates& custom) {
  const auto [d, w] = sharedOf(now);
  switch (preset) {
    case RangePreset::today: return {d, plusDays(d, 1)};
    // Going back w - 1 days reaches Monday: on a Wednesday w is 3 and the start lies two days
    // earlier, on a Monday it is today.
    case RangePreset::thisWeek: return {plusDays(d, -(w - 1)), plusDays(d, 1)};
    case RangePreset::thisMonth: return {firstOfThisMonth(d), plusDays(d, 1)};
    case RangePreset::lastMonth: return {firstOfLastMonth(d), firstOfThisMonth(d)};
    case RangePreset::custom: break;
  }
  return customRange(custom);
}

DateRange reportRange(RangePreset preset, const DateTime& now, const CustomDates& custom) {
  const auto [d, w] = sharedOf(now);
  switch (preset) {
    case RangePreset::today: return {d, plusDays(d, 1)};
    // Going 8 - w days ahead reaches the next Monday: 5 on a Wednesday, 1 on a Sunday. With the
    // start at w - 1 days back, the two offsets always span seven days.
    case RangePreset::thisWeek: return {plusDays(d, -(w - 1)), plusDays(d, 8 - w)};
    case RangePreset::thisMonth: return {firstOfThisMonth(d), firstOfNextMonth(d)};
    case RangePreset::lastMonth: return {firstOfLastMonth(d), firstOfThisMonth(d)};
    case RangePreset::custom: break;
  }
  return customRange(custom);
}
