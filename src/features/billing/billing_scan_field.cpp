/*
 * Turns typing into submitted(), either at Enter or after a pause. Each text change voids the
 * waiting candidate and, if the text is long enough, stores a new one under a new generation
 * number. A firing timer emits only if its number, the candidate and the field's text still agree.
 */
#include "features/billing/billing_scan_field.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "core/support/timer_scheduler.h"

BillingScanField::BillingScanField(TimerScheduler& scheduler, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler) {
  setObjectName(QStringLiteral("billingScanField"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  input_ = new SVInput({.label = svT(this, QStringLiteral("Scan barcode")),
                        .prefixIcon = QStringLiteral("qr_code_scanner"),
                        .onChanged = [this](const QString& text) { changed(text); },
                        .onSubmitted =
                            [this](const QString& text) {
                              // Otherwise the timer could submit the same text a second time after
                              // Enter.
                              cancelPendingSubmit();
                              emit submitted(text);
                            }},
                       this);
  input_->setObjectName(QStringLiteral("scanInput"));
  row->addWidget(input_, 1);
  auto* scanner = new SVIconButton(
      QStringLiteral("qr_code_scanner"), [this] { emit scannerRequested(); },
      svT(this, QStringLiteral("Scan barcode")), this);
  scanner->setObjectName(QStringLiteral("scannerButton"));
  row->addWidget(scanner, 0, Qt::AlignVCenter);
}

// Defined here because the header only forward-declares ScheduledTimer, and the unique_ptr needs
// the full type to delete it.
BillingScanField::~BillingScanField() = default;

QString BillingScanField::text() const { return input_->text(); }

void BillingScanField::clear() {
  cancelPendingSubmit();
  input_->setText(QString());
}

void BillingScanField::focusField() {
  if (QWidget* editor = input_->editor()) editor->setFocus(Qt::OtherFocusReason);
}

// Leaves the timer running; its firing finds no candidate and returns.
void BillingScanField::cancelPendingSubmit() { pending_.reset(); }

void BillingScanField::changed(const QString& text) {
  cancelPendingSubmit();
  const QString candidate = text.trimmed();
  if (candidate.size() < kAutoSubmitMinLength) return;
  pending_ = candidate;
  // For a first code, 8901 starts generation 1 and one more digit starts 2, so a late firing of 1
  // is ignored.
  const int generation = ++generation_;
  autoSubmit_ = scheduler_.once(kAutoSubmitDelay, [this, generation] { fireAutoSubmit(generation); });
}

void BillingScanField::fireAutoSubmit(int generation) {
  if (generation != generation_ || !pending_) return;
  // Emptied before the signal, so a slot that asks hasPendingSubmit() sees nothing waiting.
  const QString candidate = *std::exchange(pending_, std::nullopt);
  // Only when nothing changed the field since.
  if (input_->text().trimmed() == candidate) emit submitted(candidate);
}
