#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/values/date_time.h"
#include "core/values/json.h"

// One queued local change handed to the push.
struct CloudSyncPushItem {
  QString localId;
  QString operationType;
  QString idempotencyKey;
  Json payload = Json::object();
  DateTime createdAt;

  // "localId", "operationType", "idempotencyKey", "payload", "createdAt" (UTC).
  Json toJson() const;
};

// The cloud's verdict on one pushed change.
struct CloudSyncItemResult {
  QString idempotencyKey;
  QString status;
  QString message;
  Json cloudResult = Json::object();

  static CloudSyncItemResult fromJson(const Json& object);
};

struct CloudSyncPushResult {
  qint64 synced = 0;
  qint64 failed = 0;
  QList<CloudSyncItemResult> results;

  static CloudSyncPushResult fromJson(const Json& data);
};

// The longest texts a pulled record may bring into the local tables, in UTF-16 code
// units: beyond these no screen, receipt or search can use them. A record over any cap
// is not stored (an id is never cut, and a cut name would pass for the real one).
namespace cloud_pull_caps {
constexpr qsizetype kId = 128;  // the record's cloud id and a mapped local id
constexpr qsizetype kName = 200;
constexpr qsizetype kCategory = 100;
constexpr qsizetype kUnit = 40;
constexpr qsizetype kBarcode = 64;  // the longest code a scan looks up
constexpr qsizetype kPhone = 64;
}  // namespace cloud_pull_caps

struct CloudPullProduct {
  QString id;
  QString name;
  QString category = QStringLiteral("General");
  QString unit = QStringLiteral("piece");
  double salePrice = 0;
  double purchasePrice = 0;
  double currentStock = 0;
  double minimumStock = 0;
  std::optional<QString> barcode;
  DateTime updatedAt;
  qint64 version = 0;
  // False when a number field named NaN, an infinity or a value out of range.
  bool numbersFinite = true;

  // An id and a name, finite numbers and every text within its cap.
  bool isStorable() const;

  static CloudPullProduct fromJson(const Json& object);
};

struct CloudPullCustomer {
  QString id;
  QString name;
  QString phone;
  double outstandingBalance = 0;
  qint64 version = 0;
  bool numbersFinite = true;  // as for products

  bool isStorable() const;

  static CloudPullCustomer fromJson(const Json& object);
};

struct CloudPullMapping {
  QString entityType;  // "product" or "customer"
  QString localId;
  QString cloudId;

  static CloudPullMapping fromJson(const Json& object);
};

struct CloudPullResult {
  DateTime serverTime;
  QList<CloudPullProduct> products;
  QList<CloudPullCustomer> customers;
  QList<CloudPullMapping> mappings;

  static CloudPullResult fromJson(const Json& data);
};

// What merging one pull into the local tables did.
struct CloudPullMergeResult {
  int productsInserted = 0;
  int productsUpdated = 0;
  int customersInserted = 0;
  int customersUpdated = 0;
  int skippedLocalPending = 0;  // left alone: the local row has unsynced changes
  // Not stored: no id or name, a number that is not finite, or a text over its cap.
  int skippedUnusable = 0;

  friend bool operator==(const CloudPullMergeResult&, const CloudPullMergeResult&) = default;
};

struct CloudReconciliationResult {
  QString status = QStringLiteral("completed");
  qint64 conflictCount = 0;
  qint64 stuckCount = 0;
  qint64 repairedMappingCount = 0;
  qint64 negativeStockCount = 0;
  qint64 outstandingMismatchCount = 0;

  // Exactly the status "needs_review", case included.
  bool needsReview() const { return status == QLatin1String("needs_review"); }

  static CloudReconciliationResult fromJson(const Json& data);
};
