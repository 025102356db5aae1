/*
 * Turns a list of products into a catalog ready for filtering: rows in name order, and for each
 * row a lower-cased search text, an id lookup entry and its share of the low and out counts. The
 * row number ties the containers together, so `items` cannot be reordered, added to or cut on its
 * own. `setStock` later finds a row through the same lookup.
 */
#include "features/stock/stock_catalog.h"

#include <algorithm>

#include "features/stock/stock_rules.h"

namespace {

QString searchTextOf(const StockListItem& item) {
  const QChar separator(0);
  QString text;
  text.reserve(item.name.size() + item.category.size() + item.unit.size() + 24);
  text += item.name;
  text += separator;
  text += item.category;
  text += separator;
  text += item.unit;
  text += separator;
  if (item.sku) text += *item.sku;
  text += separator;
  if (item.barcode) text += *item.barcode;
  text += separator;
  if (item.hsnCode) text += *item.hsnCode;
  return text.toLower();
}

}  // namespace

std::shared_ptr<StockCatalog> StockCatalog::build(QList<StockListItem> items) {
  auto catalog = std::make_shared<StockCatalog>();
  // The facade orders by the names' bytes; the screen orders by UTF-16 code units, which
  // differ only where a name holds characters beyond U+FFFF, so this is mostly a check.
  const auto byName = [](const StockListItem& left, const StockListItem& right) {
    return left.name < right.name;
  };
  if (!std::is_sorted(items.cbegin(), items.cend(), byName))
    std::stable_sort(items.begin(), items.end(), byName);
  catalog->searchTexts.reserve(items.size());
  catalog->rowOfId.reserve(items.size());
  // A repeated id keeps its last row in `rowOfId`, since the insert replaces the earlier entry.
  for (qsizetype row = 0; row < items.size(); ++row) {
    const StockListItem& item = items.at(row);
    catalog->searchTexts.append(searchTextOf(item));
    catalog->rowOfId.insert(item.id, row);
    if (stock_rules::isLow(item)) ++catalog->lowCount;
    if (stock_rules::isOut(item)) ++catalog->outCount;
  }
  // The move comes last because the loop still reads `items`.
  catalog->items = std::move(items);
  return catalog;
}

// Takes the row out of both counts under its old stock and puts it back under the new one, so the
// write must stay between the two steps. Name order and search texts do not depend on stock.
bool StockCatalog::setStock(const QString& productId, double currentStock) {
  const auto found = rowOfId.constFind(productId);
  if (found == rowOfId.cend()) return false;
  StockListItem& item = items[*found];
  lowCount -= stock_rules::isLow(item) ? 1 : 0;
  outCount -= stock_rules::isOut(item) ? 1 : 0;
  item.currentStock = currentStock;
  lowCount += stock_rules::isLow(item) ? 1 : 0;
  outCount += stock_rules::isOut(item) ? 1 : 0;
  return true;
}
