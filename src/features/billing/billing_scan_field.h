#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class SVInput;
class ScheduledTimer;
class TimerScheduler;

// The barcode field of the billing counter with its scanner button. A keyboard-wedge
// scanner types a code and may or may not end it with Enter: Enter submits at once, and
// otherwise a code of 4 or more characters is submitted once no key came for 350 ms
// (every further key restarts the wait; shorter codes wait for Enter).
class BillingScanField : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kAutoSubmitDelay{350};
  static constexpr int kAutoSubmitMinLength = 4;

  // `scheduler` times the automatic submit; it outlives the field.
  BillingScanField(TimerScheduler& scheduler, QWidget* parent = nullptr);
  ~BillingScanField() override;

  QString text() const;
  void clear();
  void focusField();
  bool hasPendingSubmit() const { return pending_.has_value(); }
  // Drops a waiting automatic submit (the scanner dialog opens).
  void cancelPendingSubmit();
  SVInput* input() const { return input_; }

 signals:
  // The code as typed (Enter) or trimmed (automatic submit).
  void submitted(const QString& code);
  void scannerRequested();

 private:
  void changed(const QString& text);
  void fireAutoSubmit(int generation);

  TimerScheduler& scheduler_;
  SVInput* input_;
  // The timer is only replaced, never dropped from inside its own callback; the
  // candidate and the generation say whether a firing still counts.
  std::unique_ptr<ScheduledTimer> autoSubmit_;
  std::optional<QString> pending_;
  int generation_ = 0;
};
