#pragma once

#include <QString>

class QDialog;
class QWidget;
struct WorkspaceContext;

// Opens the preview sheet of a saved invoice over `context`'s window, not awaited; the
// sheet deletes itself once closed (null without a context).
QDialog* openInvoicePreview(QWidget* context, const WorkspaceContext& workspace,
                            const QString& invoiceLocalId);
