#include "features/billing/invoice_preview_opener.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_button.h"
#include "app/toolkit/bottom_sheet.h"
#include "app/workspace_context.h"

void openInvoicePreview(QWidget* context, const WorkspaceContext& /*workspace*/,
                        const QString& invoiceLocalId) {
  if (context == nullptr) return;
  auto* sheet = new BottomSheet(context, 0.3);
  sheet->setObjectName(QStringLiteral("invoicePreviewSheet"));
  sheet->setProperty("invoiceLocalId", invoiceLocalId);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(24, 24, 24, 24);
  auto* text = new QLabel(QStringLiteral("The invoice preview will be shown here."), sheet);
  text->setWordWrap(true);
  layout->addWidget(text);
  layout->addStretch(1);
  layout->addWidget(new SVButton(
                        svT(context, QStringLiteral("Close")), [sheet] { sheet->close(); }, {}, sheet),
                    0, Qt::AlignRight);
  sheet->open();
}
