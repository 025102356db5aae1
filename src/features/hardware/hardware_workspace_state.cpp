/*
 * Holds the rules behind the hardware screen without any widget: stored names become choices the
 * screen offers, a slider value becomes a paper width, and jobs and dispatch results become
 * display text. applySummary() copies a loaded profile into the editable fields, and setupInput()
 * copies those fields back out for a save. The status line is kept as two optional texts, of which
 * the setters leave at most one filled.
 */
#include "features/hardware/hardware_workspace_state.h"

#include <QtMath>

#include <algorithm>

#include "core/values/enum_names.h"

HardwarePrinterConnection HardwareWorkspaceState::connectionFromName(const QString& name) {
  // A name that is not known becomes the simulator here, and the switch then turns that into
  // Windows. The mapped value is also what setupInput() passes on, so a profile stored as
  // simulator is handed to the next save as Windows even if no chip was clicked.
  HardwarePrinterConnection connection =
      enumFromName<HardwarePrinterConnection>(name).value_or(HardwarePrinterConnection::simulator);
  switch (connection) {
    case HardwarePrinterConnection::bluetooth:
    case HardwarePrinterConnection::usb:
    case HardwarePrinterConnection::windows: return connection;
    default: return HardwarePrinterConnection::windows;
  }
}

HardwareScannerMode HardwareWorkspaceState::scannerModeFromName(const QString& name) {
  const HardwareScannerMode mode =
      enumFromName<HardwareScannerMode>(name).value_or(HardwareScannerMode::keyboardWedge);
  return mode == HardwareScannerMode::camera ? HardwareScannerMode::keyboardWedge : mode;
}

int HardwareWorkspaceState::snapPaperWidth(double sliderValue) {
  const double clamped = std::clamp(sliderValue, double(kMinPaperWidth), double(kMaxPaperWidth));
  // Counts whole steps from the minimum. 35 gives 0.375, so stop 0 and width 32; 36 gives 0.5,
  // which qRound takes up to stop 1 and width 40. Clamping first keeps the stop within 0 to 2.
  const int stop = qRound((clamped - kMinPaperWidth) / kPaperWidthStep);
  return kMinPaperWidth + stop * kPaperWidthStep;
}

QString HardwareWorkspaceState::queueRowSubtitle(const PrintQueueRow& row) {
  QString status;
  switch (row.status) {
    case LocalSyncStatus::synced: status = QStringLiteral("Sent"); break;
    case LocalSyncStatus::failed: status = QStringLiteral("Failed"); break;
    default: status = QStringLiteral("Pending"); break;
  }
  QString text = row.printerName + QStringLiteral(" - ") + status + QStringLiteral(" - attempts ") +
                 QString::number(row.retryCount);
  if (row.errorMessage && !row.errorMessage->isEmpty()) text += QStringLiteral(" - ") + *row.errorMessage;
  return text;
}

QString HardwareWorkspaceState::queueRowTime(const PrintQueueRow& row) {
  const QDateTime local = row.lastAttemptAt.value_or(row.createdAt).toLocal().toQDateTime();
  return local.toString(QStringLiteral("HH:mm"));
}

HardwareWorkspaceState::StatusLine HardwareWorkspaceState::dispatchStatus(const PrintDispatchResult& result) {
  // With 0 failed the result's own message is good news; with 0 sent and 2 failed the same message
  // is an error. Only a mix, such as 3 sent and 1 failed, gets the text built below.
  if (result.failedCount <= 0) return {result.message, false};
  if (result.sentCount <= 0) return {result.message, true};
  return {QString::number(result.sentCount) + QStringLiteral(" print job sent. ") +
              QString::number(result.failedCount) + QStringLiteral(" print job needs printer attention."),
          true};
}

void HardwareWorkspaceState::applySummary(const HardwareSummary& loadedSummary) {
  const LocalHardwareProfile& profile = loadedSummary.profile;
  printerEnabled = profile.printerEnabled;
  autoPrint = profile.autoPrintAfterInvoice;
  paperWidth = int(profile.paperWidthChars);
  connection = connectionFromName(profile.printerConnection);
  scannerMode = scannerModeFromName(profile.scannerMode);
  printerName = profile.printerName;
  printerAddress = profile.printerAddress;
  // Keeps the whole summary beside the copied fields: the queue card and canDispatch() read it,
  // while edits touch only the fields.
  summary = loadedSummary;
  loading = false;
  loaded = true;
}

void HardwareWorkspaceState::loadFailed(const QString& text) {
  // Leaves loaded as it was, so after a first load that fails canSave() still returns false.
  setError(text);
  loading = false;
}

HardwareSetupInput HardwareWorkspaceState::setupInput() const {
  HardwareSetupInput input;
  input.printerEnabled = printerEnabled;
  input.connection = connection;
  input.printerName = printerName;
  input.printerAddress = printerAddress;
  input.paperWidthChars = paperWidth;
  input.scannerMode = scannerMode;
  input.autoPrintAfterInvoice = autoPrint;
  return input;
}

void HardwareWorkspaceState::setMessage(const QString& text) {
  message_ = text;
  // Clearing the other text matters, because status() looks at the message first and would hide an
  // error behind an old one.
  error_.reset();
}

void HardwareWorkspaceState::setError(const QString& text) {
  error_ = text;
  message_.reset();
}

void HardwareWorkspaceState::clearStatus() {
  message_.reset();
  error_.reset();
}

std::optional<HardwareWorkspaceState::StatusLine> HardwareWorkspaceState::status() const {
  if (message_) return StatusLine{*message_, false};
  if (error_) return StatusLine{*error_, true};
  return std::nullopt;
}
