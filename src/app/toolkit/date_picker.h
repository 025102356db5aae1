#pragma once

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/values/date_time.h"

class CrashLogService;
class QWidget;
struct CustomDates;

// Opens a calendar over `parent`'s window (object name "datePicker", its calendar
// "datePickerCalendar") offering the days from `first` to `last`, starting at `initial`.
// Resumes with 00:00 of the chosen day, or nothing when the picker is dismissed.
QCoro::Task<std::optional<DateTime>> pickDate(QWidget* parent, DateTime initial, DateTime first,
                                              DateTime last);

// For a screen's custom date range: asks over `parent` for the start of `dates` (`start`)
// or its end, within the range pickers' bounds as of `now`, and hands the picked day to
// `picked`. A dismissed picker, or a parent gone meanwhile, changes nothing; a failure is
// recorded in `crashLog`.
void pickCustomRangeDate(QWidget* parent, const CrashLogService& crashLog, const DateTime& now,
                         const CustomDates& dates, bool start,
                         std::function<void(const DateTime& day)> picked);
