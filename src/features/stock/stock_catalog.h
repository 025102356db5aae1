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
  static std::shared_ptr<StockCatalog> build(QList<StockListItem> items);

  // Sets one product's stock in place (after an adjustment) and keeps the counts;
  // false when the product is not listed.
  bool setStock(const QString& productId, double currentStock);
};
