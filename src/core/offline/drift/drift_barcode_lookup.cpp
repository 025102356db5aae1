#include "core/offline/drift/drift_barcode_lookup.h"

#include <QList>

#include "core/offline/drift/drift_connection.h"

namespace drift_barcode {

namespace {

// 2^4 index ranges at most, each already narrow.
constexpr int maxCaseFoldedLetters = 4;

// `?1 || x'ff'` is above every text that starts with ?1 (no UTF-8 byte is 0xff) and
// below every other text above ?1, so the two bounds select exactly that prefix.
constexpr const char* lookupSql =
    "SELECT local_id FROM pos_products "
    "WHERE barcode >= ?1 AND barcode < ?1 || x'ff' "
    "AND lower(coalesce(barcode, '')) = ?2 AND local_id != ?3 LIMIT 1";

bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Every spelling of the code's leading part with its first letters in either case.
QList<QString> prefixSpellings(const QString& code) {
  QList<QString> spellings{QString()};
  int letters = 0;
  for (const QChar c : code) {
    if (isAsciiLetter(c)) {
      if (letters == maxCaseFoldedLetters) break;
      ++letters;
      QList<QString> next;
      next.reserve(spellings.size() * 2);
      for (const QString& s : spellings) {
        next.append(s + c.toLower());
        next.append(s + c.toUpper());
      }
      spellings = std::move(next);
    } else {
      for (QString& s : spellings) s.append(c);
    }
  }
  return spellings;
}

}  // namespace

std::optional<QString> findProductWithBarcode(DriftConnection& connection, const QString& loweredCode,
                                              const QString& exceptLocalId) {
  if (loweredCode.isEmpty()) return std::nullopt;
  for (const QString& prefix : prefixSpellings(loweredCode)) {
    std::optional<QString> found;
    connection.query(lookupSql, {prefix, loweredCode, exceptLocalId},
                     [&](const SQLite::Statement& row) { found = readSqlText(row.getColumn(0)); });
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace drift_barcode
