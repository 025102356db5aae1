#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/offline/stock_list_item.h"
#include "core/stock/stock_records.h"

// The inventory spreadsheet files: the CSV and XLSX exports of the catalogue, the XLSX
// import template, and the plan an import file turns into. Stateless and free of
// side effects apart from reading the chosen file; failures raise StateError with the
// sentence the import screen shows.
class InventoryImportExportService {
 public:
  // A spreadsheet of 5,000 products is a few megabytes; anything far beyond that is
  // refused before it is read, and so is an archive entry that inflates past the cap.
  static constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;
  static constexpr qint64 kMaxEntryBytes = 64LL * 1024 * 1024;

  QString buildInventoryCsv(const QList<StockListItem>& products) const;
  QByteArray buildInventoryXlsx(const QList<StockListItem>& products) const;
  QByteArray buildTemplateXlsx() const;

  // Reads the file (CSV by its extension, XLSX otherwise) and plans it. Blocking: run
  // it off the UI thread.
  InventoryImportPlan planImportFile(const QStringList& categories, const QList<StockListItem>& products,
                                     const QString& path) const;
  InventoryImportPlan planImportRows(const QStringList& categories, const QList<StockListItem>& products,
                                     const QList<QStringList>& rows, const QString& fileName) const;

  // The readers stop once the file holds more rows than one import accepts, so the
  // plan still refuses it with the row-limit message without reading the rest.
  static QList<QStringList> parseCsv(const QString& text);
  static QList<QStringList> parseXlsx(const QByteArray& bytes);
  static QStringList validateDraft(const InventoryProductDraft& draft);

  static QList<QStringList> inventoryRows(const QList<StockListItem>& products);
  static QString columnLetters(int column);  // 1 -> "A", 27 -> "AA"
  static QString numberText(double value);
  static QString headerKey(const QString& header);
  static QString proposedExportName(const QDate& date, const QString& extension);
};
