#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "core/offline/stock_list_item.h"

// Every product as the stock screen filters it, prepared once per load so that a
// keystroke costs one pass over prepared text: the rows in name order by UTF-16 code
// units, each row's searched fields lower-cased into one text, and the counts the pills show.
struct StockCatalog {
  QList<StockListItem> items;
  // Name, category, unit, SKU, barcode and HSN code of each row, lower-cased and
  // joined with U+0000 (no search text holds it, so no match spans two fields).
  QList<QString> searchTexts;
  QHash<QString, qsizetype> rowOfId;
  qsizetype lowCount = 0;
  qsizetype outCount = 0;

  // Safe to run off the UI thread: it touches nothing but its argument.
  static std::shared_ptr<const StockCatalog> build(QList<StockListItem> items);

  // The same catalogue with one product's stock changed (after an adjustment).
  std::shared_ptr<const StockCatalog> withStock(const QString& productId, double currentStock) const;
};
