#pragma once

#include <QList>
#include <QString>

#include <limits>
#include <optional>

#include "core/business/business_template.h"
#include "core/offline/offline_database_state.h"
#include "core/offline/stock_list_item.h"
#include "core/reports/report_records.h"
#include "core/values/date_time.h"
#include "core/values/string_map.h"

// The reports dashboard's inventory alerts: low stock first (at most 4), then the alerts
// of the business template: missing template fields (at most 4 products) or, for a
// pharmacy, medicine and batch expiry (products before batches).
//
// The collector takes products and batches one at a time, in list order, and says when
// more of them can no longer change the result, so a caller reading rows from the tables
// can stop early; buildInventoryAlerts feeds it a whole state.
class InventoryAlertCollector {
 public:
  static constexpr qsizetype lowStockLimit = 4;
  static constexpr qsizetype missingFieldLimit = 4;
  static constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();

  // `now` is the one current local time of the report; `limit` the alerts wanted in all.
  InventoryAlertCollector(BusinessTemplate businessTemplate, DateTime now, qsizetype limit = unlimited);

  // The low-stock items, lowest stock first; only the first 4 give alerts. Call first.
  void addLowStock(const QList<StockListItem>& lowStockItems);

  // Whether another product could still add an alert.
  bool wantsProducts() const;
  void addProduct(const QString& name, const StringMap& templateFields);

  // Whether another batch could still add an alert (only a pharmacy's batches do).
  bool wantsBatches() const;
  // A batch of a product among the products; a batch without expiry gives nothing.
  void addBatch(const QString& productName, const QString& batchNumber,
                const std::optional<DateTime>& expiryDate);

  const QList<InventoryAlertRow>& alerts() const { return alerts_; }

 private:
  bool full() const { return alerts_.size() >= limit_; }
  void add(InventoryAlertRow alert);

  BusinessTemplate template_;
  DateTime now_;
  qsizetype limit_;
  QList<QString> requiredFields_;
  QString missingFieldTitle_;
  qsizetype missingFieldAlerts_ = 0;
  QList<InventoryAlertRow> alerts_;
};

// Every alert of the report state (its products in list order, then its batches whose
// product is among them) after those of the low-stock items. The report keeps the first 8.
QList<InventoryAlertRow> buildInventoryAlerts(const OfflineDatabaseState& reportState,
                                              const QList<StockListItem>& lowStockItems, const DateTime& now);

// Whole days from `now` until `expiry`, the fraction dropped toward zero (an expiry a
// few hours ago is 0 days left).
qint64 daysLeftUntil(const DateTime& expiry, const DateTime& now);

// The horizon within which an expiry gives an alert.
inline constexpr qint64 expiryAlertDays = 90;
