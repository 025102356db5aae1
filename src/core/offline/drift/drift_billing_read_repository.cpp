/*
 * Answers the text searches over customers and products, and looks up one product by its id. A
 * query is trimmed and lower-cased, then wrapped in % for the LIKE statements. A product search
 * first asks the connection's search index for ids and loads each one; when the index gives no
 * answer, it runs either the LIKE statement or the folded one, depending on the characters in the
 * query. The three product statements share one reader, so they must select the same columns in
 * the same order.
 */
#include "core/offline/drift/drift_billing_read_repository.h"

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_search_functions.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// The first ? takes the bare query and the next five the pattern, so an empty query makes the
// first test true for every row and the statement lists customers by name up to the limit.
// Ordering by local_id as well settles ties between equal names, so the limit cuts at the same
// place each time.
constexpr const char* searchCustomersSql =
    "SELECT local_id, name, phone, email, address, city, pincode, "
    "gst_number, outstanding_balance, cloud_version, sync_status "
    "FROM pos_customers "
    "WHERE ? = '' "
    "OR lower(name) LIKE ? "
    "OR lower(phone) LIKE ? "
    "OR lower(coalesce(city, '')) LIKE ? "
    "OR lower(coalesce(email, '')) LIKE ? "
    "OR lower(coalesce(gst_number, '')) LIKE ? "
    "ORDER BY name, local_id "
    "LIMIT ?";

// readProductItem reads these columns by index, 0 to 8: moving or adding one here means the same
// change in the two product statements below and in the reader.
constexpr const char* searchProductsSql =
    "SELECT local_id, name, category, hsn_code, unit, sale_price, gst_rate, "
    "current_stock, template_fields_json "
    "FROM pos_products "
    "WHERE ? = '' "
    "OR lower(name) LIKE ? "
    "OR lower(category) LIKE ? "
    "OR lower(unit) LIKE ? "
    "OR lower(coalesce(template_fields_json, '')) LIKE ? "
    "ORDER BY name, local_id "
    "LIMIT ?";

// The same rows for a query without LIKE wildcards, matched by one call per row instead
// of four lower() copies and LIKE scans.
constexpr const char* searchProductsFoldedSql =
    "SELECT local_id, name, category, hsn_code, unit, sale_price, gst_rate, "
    "current_stock, template_fields_json "
    "FROM pos_products "
    "WHERE sv_contains_folded(?, name, category, unit, template_fields_json) "
    "ORDER BY name, local_id "
    "LIMIT ?";

constexpr const char* productItemByIdSql =
    "SELECT local_id, name, category, hsn_code, unit, sale_price, gst_rate, "
    "current_stock, template_fields_json "
    "FROM pos_products "
    "WHERE local_id = ? LIMIT 1";

// LIKE reads its pattern only up to a NUL character, which the folded match does not.
bool needsLikeStatement(const QString& q) {
  // A query such as "a_c" becomes the pattern %a_c%, which also matches "abc". An empty query goes
  // to LIKE too, for its ? = '' test that lists products.
  return q.isEmpty() || q.contains(QLatin1Char('%')) || q.contains(QLatin1Char('_')) || q.contains(QChar(0));
}

// Keeps SQL NULL apart from empty text: NULL gives nullopt, while a stored '' goes on to
// readSqlText.
std::optional<QString> optionalText(const SQLite::Statement& row, int index) {
  const SQLite::Column column = row.getColumn(index);
  if (column.isNull()) return std::nullopt;
  return readSqlText(column);
}

BillingCatalogItem readProductItem(const SQLite::Statement& row) {
  return {readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)),
          readSqlText(row.getColumn(2)), optionalText(row, 3),
          readSqlText(row.getColumn(4)), row.getColumn(5).getDouble(),
          row.getColumn(6).getDouble(),  row.getColumn(7).getDouble(),
          BillingItemType::product,      drift_mapping::readStringMap(optionalText(row, 8))};
}

}  // namespace

std::optional<BillingCatalogItem> findProductCatalogItem(StorvellaDatabase& database,
                                                         const QString& localId) {
  std::optional<BillingCatalogItem> item;
  database.query(productItemByIdSql, {localId},
                 [&](const SQLite::Statement& row) { item = readProductItem(row); });
  return item;
}

// Trimming turns a query of blanks alone into the empty one, which lists rows instead of looking
// for spaces; "  Rice " becomes "rice".
QString normalizedSearchQuery(const QString& query) { return query.trimmed().toLower(); }

QList<LocalCustomer> DriftBillingReadRepository::searchCustomers(const QString& query) {
  const QString q = normalizedSearchQuery(query);
  const QString pattern = QLatin1Char('%') + q + QLatin1Char('%');
  QList<LocalCustomer> customers;
  database_.query(searchCustomersSql, {q, pattern, pattern, pattern, pattern, pattern, qint64{searchLimit}},
                  [&](const SQLite::Statement& row) {
                    customers.append(drift_mapping::fromRow(Table<DriftCustomer>::readRow(row)));
                  });
  return customers;
}

QList<BillingCatalogItem> DriftBillingReadRepository::searchProductCatalogItems(const QString& query) {
  const QString q = normalizedSearchQuery(query);
  const QString pattern = QLatin1Char('%') + q + QLatin1Char('%');
  QList<BillingCatalogItem> items;
  // Outside a transaction the connection's index gives the rows' ids (see drift_search_index.h).
  if (const auto ids = database_.productSearchIndex().search(q.toStdString(), searchLimit)) {
    // The items keep the order of the ids. An id whose product row is not found is skipped, so the
    // list can be shorter than the ids.
    for (const std::string& id : *ids) {
      if (auto item = findProductCatalogItem(database_, QString::fromStdString(id)))
        items.append(std::move(*item));
    }
    // An empty id list is an answer too and returns no items; the statements below run only when
    // the index returned no list at all.
    return items;
  }
  const auto onRow = [&](const SQLite::Statement& row) { items.append(readProductItem(row)); };
  if (needsLikeStatement(q)) {
    database_.query(searchProductsSql, {q, pattern, pattern, pattern, pattern, qint64{searchLimit}}, onRow);
  } else {
    database_.query(searchProductsFoldedSql, {q, qint64{searchLimit}}, onRow);
  }
  return items;
}
