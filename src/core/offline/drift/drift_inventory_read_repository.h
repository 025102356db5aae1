#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include "core/offline/stock_list_item.h"
#include "core/stock/stock_records.h"

class StorvellaDatabase;

// The stock list and a product's stock history, read from the tables.
class DriftInventoryReadRepository {
 public:
  static constexpr int stockLedgerLimit = 30;

  explicit DriftInventoryReadRepository(StorvellaDatabase& database) : database_(database) {}

  // Every product, by name (byte order) and local id; the screen filters and pages it.
  QList<StockListItem> searchStockItems();
  // The same list read on a connection of its own in the thread pool, so that a large
  // catalogue does not hold the UI thread; inside a transaction it reads here, where
  // the uncommitted rows are.
  QCoro::Task<QList<StockListItem>> searchStockItemsApart();
  // The rows of that list from `offset` on, at most `limit` of them: the first screenful
  // without reading the whole catalogue.
  QList<StockListItem> loadStockListPage(qint64 offset, qint64 limit);
  // The newest movements of one product, newest first (same second: local id descending).
  QList<StockLedgerRow> loadStockLedger(const QString& productLocalId);

 private:
  StorvellaDatabase& database_;
};
