#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/hardware/hardware_print_gateway.h"
#include "core/offline/local_enums.h"
#include "core/offline/local_profiles.h"
#include "core/values/date_time.h"

// The printer and scanner setup as the hardware screen submits it.
struct HardwareSetupInput {
  bool printerEnabled = false;
  HardwarePrinterConnection connection = HardwarePrinterConnection::simulator;
  QString printerName;
  QString printerAddress;
  qint64 paperWidthChars = LocalHardwareProfile::kMinPaperWidth;
  HardwareScannerMode scannerMode = HardwareScannerMode::keyboardWedge;
  bool autoPrintAfterInvoice = false;
};

// One print job as the queue list shows it.
struct PrintQueueRow {
  QString invoiceNumber;
  QString printerName;
  LocalSyncStatus status = LocalSyncStatus::pending;
  qint64 retryCount = 0;
  DateTime createdAt;
  std::optional<DateTime> lastAttemptAt;
  // Why the last attempt failed, as the job keeps it.
  std::optional<QString> errorMessage;

  friend bool operator==(const PrintQueueRow&, const PrintQueueRow&) = default;
};

// The hardware screen's view: the setup, the queue's counts by status (sent = synced)
// and its newest jobs.
struct HardwareSummary {
  static constexpr int recentJobLimit = 20;

  LocalHardwareProfile profile;
  qint64 pendingCount = 0;
  qint64 failedCount = 0;
  qint64 sentCount = 0;
  QList<PrintQueueRow> recentJobs;  // newest first, at most recentJobLimit

  friend bool operator==(const HardwareSummary&, const HardwareSummary&) = default;
};

struct CreatePrintJobResult {
  QString invoiceNumber;
  qint64 pendingPrintCount = 0;
};

// The one-line outcome of a dispatch run, with the counts behind it: the line names
// only the printed jobs when some printed, so a screen reads the failures from here.
struct PrintDispatchResult {
  QString message;
  qint64 sentCount = 0;
  qint64 failedCount = 0;
};

// A scanned text normalised for the look-up.
struct ScanDecodeResult {
  QString code;
  bool isValid = false;

  friend bool operator==(const ScanDecodeResult&, const ScanDecodeResult&) = default;
};
