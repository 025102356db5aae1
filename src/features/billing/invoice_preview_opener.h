#pragma once

#include <QString>

class QWidget;
struct WorkspaceContext;

// Opens the preview sheet of a saved invoice over `context`'s window, not awaited.
void openInvoicePreview(QWidget* context, const WorkspaceContext& workspace, const QString& invoiceLocalId);
