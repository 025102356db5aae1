#pragma once

#include <QCoroTask>

#include <optional>

#include "core/values/date_time.h"

class QWidget;

// Opens a calendar over `parent`'s window (object name "datePicker", its calendar
// "datePickerCalendar") offering the days from `first` to `last`, starting at `initial`.
// Resumes with 00:00 of the chosen day, or nothing when the picker is dismissed.
QCoro::Task<std::optional<DateTime>> pickDate(QWidget* parent, DateTime initial, DateTime first,
                                              DateTime last);
