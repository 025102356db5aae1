/*
 * Builds a modal calendar dialog in code, awaits it as a coroutine and turns the selected day into
 * a local DateTime. The custom range helper picks the starting day and the bounds, then runs that
 * coroutine under the guarded task runner, so its caller need not wait. The dialog can vanish
 * during the wait, so it is held by a guarded pointer and checked before its widgets are read.
 */
#include "app/toolkit/date_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_button.h"
#include "app/toolkit/await_dialog.h"
#include "app/toolkit/guarded_task.h"
#include "core/reports/report_ranges.h"

namespace {

QDate dayOf(const DateTime& value) { return value.toLocal().toQDateTime().date(); }

}  // namespace

QCoro::Task<std::optional<DateTime>> pickDate(QWidget* parent, DateTime initial, DateTime first,
                                              DateTime last) {
  QPointer<QDialog> dialog = new QDialog(parent != nullptr ? parent->window() : nullptr);
  dialog->setObjectName(QStringLiteral("datePicker"));
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setObjectName(QStringLiteral("datePickerCalendar"));
  // The range is set before the selection because the calendar keeps a selection inside its range:
  // an initial day after the last one ends up on the last one.
  calendar->setMinimumDate(dayOf(first));
  calendar->setMaximumDate(dayOf(last));
  calendar->setSelectedDate(dayOf(initial));
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setGridVisible(false);
  // Double-clicking a day or pressing Enter on it accepts the dialog, just as OK does.
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);

  auto* actions = new QHBoxLayout();
  actions->addStretch();
  // The buttons are children of the dialog, so their handlers can hold a plain pointer to it.
  QDialog* raw = dialog;
  auto* cancel = new SVButton(
      svT(parent, QStringLiteral("Cancel")), [raw] { raw->reject(); }, {.variant = SVButtonVariant::ghost},
      dialog);
  cancel->setObjectName(QStringLiteral("datePickerCancel"));
  auto* choose = new SVButton(
      svT(parent, QStringLiteral("OK")), [raw] { raw->accept(); }, {}, dialog);
  choose->setObjectName(QStringLiteral("datePickerOk"));
  actions->addWidget(cancel);
  actions->addWidget(choose);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(calendar);
  layout->addLayout(actions);

  const int result = co_await awaitDialog(dialog);
  // The calendar is the dialog's child and dies with it, so this check must come before the
  // selection is read.
  if (!dialog) co_return std::nullopt;
  const QDate chosen = calendar->selectedDate();
  dialog->deleteLater();
  if (result != QDialog::Accepted || !chosen.isValid()) co_return std::nullopt;
  co_return DateTime::local(chosen.year(), chosen.month(), chosen.day());
}

void pickCustomRangeDate(QWidget* parent, const CrashLogService& crashLog, const DateTime& now,
                         const CustomDates& dates, bool start,
                         std::function<void(const DateTime& day)> picked) {
  const DatePickerBounds bounds = rangeDatePickerBounds(now);
  // No error handler is passed, so a failure shows no message here.
  runGuarded<std::optional<DateTime>>(
      parent, crashLog, pickDate(parent, start ? dates.start : dates.end, bounds.first, bounds.last),
      [picked = std::move(picked)](std::optional<DateTime> day) {
        if (day) picked(*day);
      });
}
