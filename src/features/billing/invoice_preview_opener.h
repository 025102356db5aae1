#pragma once

#include <QString>

class QWidget;
struct WorkspaceContext;

// Opens the preview of a saved invoice over `context`'s window, not awaited. Until the
// preview sheet exists it is a small sheet that says so; the one place to change.
void openInvoicePreview(QWidget* context, const WorkspaceContext& workspace, const QString& invoiceLocalId);
