/*
 * Opens the invoice preview as a non-blocking dialog on the heap; the pointer it returns dangles
 * once the sheet has closed.
 */
#include "features/billing/invoice_preview_opener.h"

#include "features/billing/invoice_preview_sheet.h"

QDialog* openInvoicePreview(QWidget* context, const WorkspaceContext& workspace,
                            const QString& invoiceLocalId) {
  if (context == nullptr) return nullptr;
  auto* sheet = new InvoicePreviewSheet(context, workspace, invoiceLocalId);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->open();
  return sheet;
}
