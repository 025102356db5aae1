#pragma once

#include <QString>

#include <optional>

class DriftConnection;

// Finds a product by barcode ignoring the case of A to Z, as
// "lower(coalesce(barcode, '')) = code" does, but through the barcode index instead of
// a scan of every product.
//
// The index is case-sensitive, so the code's leading part (up to its fourth ASCII
// letter) is tried in each of its letter-case spellings as an index range; the rows in
// those ranges are then compared with SQLite's own lower(), so the result is exactly
// the one of the plain comparison. A code of digits is a single range.
namespace drift_barcode {

// The local id of a product, other than `exceptLocalId`, whose stored barcode lower-cased
// by SQLite equals `loweredCode`; none when no product has it or the code is empty.
std::optional<QString> findProductWithBarcode(DriftConnection& connection, const QString& loweredCode,
                                              const QString& exceptLocalId = QString());

}  // namespace drift_barcode
