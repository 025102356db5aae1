#pragma once

#include <QString>

#include "core/offline/invoice_preview.h"

// The plain text of a thermal receipt for a printer `paperWidthChars` columns wide
// (clamped to 32..48). The host writes it to the printer byte for byte, so its layout
// is fixed: spaces only, LF line ends, a final LF. Never fails.
QString buildReceiptText(const InvoicePreview& preview, qint64 paperWidthChars);
