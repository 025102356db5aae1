#pragma once

#include <QString>

#include <optional>

#include "core/hardware/hardware_print_gateway.h"
#include "core/hardware/hardware_records.h"

// What the hardware screen shows and edits, without widgets: the setup values, the
// last summary read, the three busy flags and the status line.
class HardwareWorkspaceState {
 public:
  static constexpr int kMinPaperWidth = 32;
  static constexpr int kMaxPaperWidth = 48;
  static constexpr int kPaperWidthStep = 8;  // stops at 32, 40 and 48

  // A stored connection as the screen offers it: only Bluetooth, USB and Windows are
  // chips, so anything else (the default "simulator" too) shows as Windows.
  static HardwarePrinterConnection connectionFromName(const QString& name);
  // "camera" is not offered: it shows as the USB/Bluetooth scanner, as does a name not known.
  static HardwareScannerMode scannerModeFromName(const QString& name);
  // The slider's value moved to its nearest stop.
  static int snapPaperWidth(double sliderValue);
  // "Counter printer - Pending - attempts 0"; a job that keeps why it failed adds " - "
  // and the reason, as the invoice preview's print jobs do.
  static QString queueRowSubtitle(const PrintQueueRow& row);
  // The last attempt's local time, or the creation time when never attempted: "HH:mm".
  static QString queueRowTime(const PrintQueueRow& row);

  struct StatusLine {
    QString text;
    bool isError = false;
  };
  // A dispatch's line: the count sent is good news only when nothing failed beside it.
  static StatusLine dispatchStatus(const PrintDispatchResult& result);

  // The stored profile on the setup card (after a load only).
  void applySummary(const HardwareSummary& loaded);
  void loadFailed(const QString& message);
  HardwareSetupInput setupInput() const;

  // Save writes the card over the stored profile, so it waits for a load that worked:
  // after a failed load the card holds starting values, not the real setup.
  bool canSave() const { return loaded && !saving; }
  bool canDispatch() const { return summary.has_value() && !dispatching; }

  void setMessage(const QString& text);
  void setError(const QString& text);
  void clearStatus();
  std::optional<StatusLine> status() const;

  std::optional<HardwareSummary> summary;
  HardwarePrinterConnection connection = HardwarePrinterConnection::simulator;
  HardwareScannerMode scannerMode = HardwareScannerMode::keyboardWedge;
  bool printerEnabled = false;
  bool autoPrint = false;
  int paperWidth = kMinPaperWidth;
  QString printerName;
  QString printerAddress;

  bool loading = true;
  bool loaded = false;
  bool saving = false;
  bool dispatching = false;

 private:
  std::optional<QString> message_;
  std::optional<QString> error_;
};
