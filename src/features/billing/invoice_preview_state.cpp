/*
 * Loads one invoice from the repository, runs the print and export actions on it and words the
 * results. The phase and the preview change together, and a signal tells the sheet to read them
 * again. Queueing runs to its end within the call, while sending and exporting are coroutines that
 * may resume after this object is gone. Each action raises its own flag, lowers it before it
 * reports, and sends one message at the end, whether it worked or failed.
 */
#include "features/billing/invoice_preview_state.h"

#include <QPointer>

#include "core/billing/amount_in_words.h"
#include "core/billing/invoice_pdf.h"
#include "core/billing/invoice_texts.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"
#include "core/support/user_message.h"
#include "features/billing/billing_workspace_state.h"

InvoicePreviewState::InvoicePreviewState(Services services, QString invoiceLocalId, QObject* parent)
    : QObject(parent), services_(std::move(services)), invoiceLocalId_(std::move(invoiceLocalId)) {}

// This hides QObject::tr, so a call to tr() in this class goes to the sheet's lookup and not to
// Qt's translator.
QString InvoicePreviewState::tr(const QString& text) const {
  return services_.translate ? services_.translate(text) : text;
}

QString InvoicePreviewState::failureText(const std::exception_ptr& error) const {
  return billingFailureText(error, services_.crashLog);
}

// Both fields are set before the signal, so a listener sees a phase and a preview that belong
// together.
void InvoicePreviewState::setPhase(Phase phase, std::optional<InvoicePreview> preview) {
  phase_ = phase;
  preview_ = std::move(preview);
  emit previewChanged();
}

void InvoicePreviewState::load() {
  setPhase(Phase::loading, std::nullopt);
  try {
    // The read runs before setPhase() is entered, so if it throws, the phase is still loading when
    // the handler takes over.
    setPhase(Phase::shown, services_.repository.loadInvoicePreview(invoiceLocalId_));
  } catch (...) {
    // The sheet says only that the preview is not ready; the reason is not shown.
    setPhase(Phase::notReady, std::nullopt);
  }
}

void InvoicePreviewState::queuePrintJob() {
  if (queueing_) return;
  queueing_ = true;
  emit busyChanged();
  QString text;
  try {
    const CreatePrintJobResult result = services_.repository.queuePrintJob(invoiceLocalId_);
    queueing_ = false;
    emit busyChanged();
    // load() catches a failed read itself, so a job that was queued is still reported as queued.
    // With invoice "A1" and two pending jobs the text reads "Print job queued for A1. Pending
    // print: 2".
    load();
    text = tr(QStringLiteral("Print job queued for ") + result.invoiceNumber +
              QStringLiteral(". Pending print: ") + QString::number(result.pendingPrintCount));
  } catch (...) {
    queueing_ = false;
    emit busyChanged();
    text = failureText(std::current_exception());
  }
  emit message(text);
}

QCoro::Task<void> InvoicePreviewState::dispatchPrintJobs() {
  if (sending_) co_return;
  // The guard lives in the coroutine's frame, so it can still be checked after the state has been
  // destroyed.
  const QPointer<InvoicePreviewState> self(this);
  sending_ = true;
  emit busyChanged();
  std::optional<PrintDispatchResult> result;
  std::exception_ptr error;
  try {
    result = co_await services_.repository.dispatchPendingPrintJobs();
  } catch (...) {
    // The error is only stored here, because turning it into text needs members that may no longer
    // exist; that waits until the check below.
    error = std::current_exception();
  }
  if (!self) co_return;
  sending_ = false;
  emit busyChanged();
  if (error) {
    emit message(failureText(error));
    co_return;
  }
  load();
  emit message(result->message);
}

QCoro::Task<void> InvoicePreviewState::exportPdf() {
  // The PDF is made from the loaded invoice, so without one there is nothing to export. Nothing is
  // emitted in that case.
  if (exporting_ || !preview_) co_return;
  const QPointer<InvoicePreviewState> self(this);
  exporting_ = true;
  emit busyChanged();
  std::optional<QString> path;
  QString failure;
  try {
    path = co_await invoice_pdf::writeInBackground(*preview_, services_.documentsFolder);
  } catch (const InvoicePdfError& error) {
    failure = error.message();
  } catch (...) {
    failure = userMessageOf(std::current_exception());
  }
  if (!self) co_return;
  exporting_ = false;
  emit busyChanged();
  // An empty path is the sign of failure, whichever handler filled in the reason.
  if (!path) {
    emit message(tr(QStringLiteral("Unable to export PDF: ")) + failure);
    co_return;
  }
  // Set only on success, so a failed export keeps the path of the previous one.
  exportedPath_ = path;
  emit message(tr(QStringLiteral("PDF exported: ")) + *path);
}

QString InvoicePreviewState::subtitle() const {
  if (!preview_) return {};
  return tr(preview_->customerName) + QStringLiteral(" - ") +
         invoice_texts::paymentLabel(preview_->paymentMethod);
}

bool InvoicePreviewState::showsOutstanding() const {
  // Only the exact status "pending" counts; a partly paid invoice gets no banner.
  return preview_ && preview_->paymentStatus == QLatin1String("pending");
}

QString InvoicePreviewState::outstandingText() const {
  if (!preview_) return {};
  return tr(QStringLiteral("Outstanding: ") + money(preview_->totalAmount) +
            QStringLiteral(" - Credit Invoice"));
}

QString InvoicePreviewState::paymentInfo() const {
  if (!preview_) return {};
  return invoice_texts::paymentLabel(preview_->paymentMethod) + QStringLiteral(" (") +
         invoice_texts::paymentStatusLabel(preview_->paymentStatus) + QLatin1Char(')');
}

QString InvoicePreviewState::ownerLine() const {
  if (!preview_) return {};
  return tr(QStringLiteral("Owner: ")) + preview_->ownerName;
}

std::optional<QString> InvoicePreviewState::phoneLine() const {
  // The phone is a plain string, so empty means none; the GST number and the notes can be either
  // unset or empty, and both are checked.
  if (!preview_ || preview_->customerPhone.isEmpty()) return std::nullopt;
  return tr(QStringLiteral("Phone: ")) + preview_->customerPhone;
}

std::optional<QString> InvoicePreviewState::gstLine() const {
  if (!preview_ || !preview_->customerGstNumber || preview_->customerGstNumber->isEmpty())
    return std::nullopt;
  return tr(QStringLiteral("GST: ")) + *preview_->customerGstNumber;
}

QString InvoicePreviewState::amountInWordsLine() const {
  if (!preview_) return {};
  return tr(QStringLiteral("Amount in words: ")) + amountInWords(preview_->totalAmount);
}

std::optional<QString> InvoicePreviewState::notesLine() const {
  if (!preview_ || !preview_->notes || preview_->notes->isEmpty()) return std::nullopt;
  return tr(QStringLiteral("Notes: ")) + *preview_->notes;
}

QString InvoicePreviewState::shareText() const {
  return preview_ ? invoice_texts::shareText(*preview_) : QString();
}
