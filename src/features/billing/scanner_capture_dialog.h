#pragma once

#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class ScheduledTimer;
class SVButton;
class TimerScheduler;

// Takes codes from a keyboard-wedge scanner without a text field: it keeps the keyboard
// focus, collects the typed characters and hands each finished code to the callback,
// which answers whether the item went into the cart. It closes after an added item and
// otherwise stays open with a red line, ready for the next scan.
class ScannerCaptureDialog : public QDialog {
  Q_OBJECT

 public:
  using ScanCallback = std::function<bool(const QString& code)>;

  static constexpr std::chrono::milliseconds kAutoSubmitDelay{350};
  static constexpr std::chrono::milliseconds kRefocusPeriod{1000};
  static constexpr int kAutoSubmitMinLength = 4;

  ScannerCaptureDialog(ScanCallback scan, TimerScheduler& scheduler, QWidget* parent = nullptr);
  ~ScannerCaptureDialog() override;

  const QString& buffer() const { return buffer_; }
  bool isProcessing() const { return processing_; }
  std::optional<QString> errorText() const { return errorText_; }
  // The widget that takes the scanner's keys.
  QWidget* focusArea() const { return focusArea_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool handleKey(const QKeyEvent& event);
  void scheduleBufferedSubmit();
  void fireBufferedSubmit(int generation, const QString& candidate);
  void submit(const QString& code);
  void refocus();
  void relabel();

  ScanCallback scan_;
  TimerScheduler& scheduler_;
  QWidget* focusArea_;
  QLabel* status_;
  QLabel* hint_;
  QLabel* error_;
  SVButton* cancel_;
  QString buffer_;
  bool processing_ = false;
  std::optional<QString> errorText_;
  std::unique_ptr<ScheduledTimer> idleTimer_;
  int idleGeneration_ = 0;
  std::unique_ptr<ScheduledTimer> refocusTimer_;
};
