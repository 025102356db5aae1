#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/offline/invoice_preview.h"

class CrashLogService;
class OfflineRepository;

// The preview of one saved invoice, without widgets: the loaded invoice, the texts the
// sheet shows, and its four actions (queue a print job, send the pending jobs, export
// the PDF, the share text). Each action is blocked only while it runs itself; a queue
// or a send reloads the invoice. An action that ends after the state is gone (the sheet
// was closed) changes and shows nothing.
class InvoicePreviewState : public QObject {
  Q_OBJECT

 public:
  enum class Phase { loading, shown, notReady };

  struct Services {
    OfflineRepository& repository;
    // Where the PDF goes: the user's documents folder (a test's own folder).
    QString documentsFolder;
    const CrashLogService* crashLog = nullptr;
    // The language lookup of the sheet; English as written when empty.
    std::function<QString(const QString&)> translate;
  };

  InvoicePreviewState(Services services, QString invoiceLocalId, QObject* parent = nullptr);

  const QString& invoiceLocalId() const { return invoiceLocalId_; }
  Phase phase() const { return phase_; }
  const std::optional<InvoicePreview>& preview() const { return preview_; }
  bool isQueueing() const { return queueing_; }
  bool isSending() const { return sending_; }
  bool isExporting() const { return exporting_; }
  // The file the last export wrote.
  const std::optional<QString>& exportedPath() const { return exportedPath_; }

  // Reads the invoice again; a failed read leaves the "not ready" phase.
  void load();
  void queuePrintJob();
  QCoro::Task<void> dispatchPrintJobs();
  QCoro::Task<void> exportPdf();

  // Texts of the loaded invoice (empty without one).
  QString subtitle() const;
  bool showsOutstanding() const;
  QString outstandingText() const;
  QString paymentInfo() const;
  QString ownerLine() const;
  std::optional<QString> phoneLine() const;
  std::optional<QString> gstLine() const;
  QString amountInWordsLine() const;
  std::optional<QString> notesLine() const;
  QString shareText() const;

 signals:
  void previewChanged();
  void busyChanged();
  // A snack bar's text, shown as it stands.
  void message(const QString& text);

 private:
  QString tr(const QString& text) const;
  QString failureText(const std::exception_ptr& error) const;
  void setPhase(Phase phase, std::optional<InvoicePreview> preview);

  Services services_;
  QString invoiceLocalId_;
  Phase phase_ = Phase::loading;
  std::optional<InvoicePreview> preview_;
  bool queueing_ = false;
  bool sending_ = false;
  bool exporting_ = false;
  std::optional<QString> exportedPath_;
};
