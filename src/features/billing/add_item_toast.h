#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class QFrame;
class QWidget;
class ScheduledTimer;
class TimerScheduler;

// The "Added to bill" toast over the top of the billing screen: a dark green card with
// a check badge, the title and "name • Qty n". A new toast replaces the one on show at
// once and stays 1500 ms from its own start.
class AddItemToaster : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDuration{1500};

  // The toast is laid over `overlay`, 16 from its sides and 14 below its top.
  AddItemToaster(QWidget* overlay, TimerScheduler& scheduler);
  ~AddItemToaster() override;

  void show(const QString& itemName, double quantity);
  // The toast on show, or null.
  QFrame* current() const { return current_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void dismiss();
  // Across the overlay's width, whatever its size when the toast was made.
  void place();

  QWidget* overlay_;
  TimerScheduler& scheduler_;
  QPointer<QFrame> current_;
  std::unique_ptr<ScheduledTimer> timer_;
  int generation_ = 0;
};
