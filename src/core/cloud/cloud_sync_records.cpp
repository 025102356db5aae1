/*
 * Converts sync data between JSON and records: queued changes go out through toJson, and the
 * replies to push, pull and reconciliation come in through fromJson. Reading a pulled product or
 * customer does not reject it; unusable numbers are only noted in numbersFinite. The caller must
 * ask isStorable before storing the record, since nothing here does so.
 */
#include "core/cloud/cloud_sync_records.h"

#include <cmath>

#include "core/cloud/cloud_transport.h"

using cloud::listOf;
using cloud::textAt;

namespace {

// A number field of a pulled record, read leniently; one that names NaN, an infinity or
// a value out of range clears `finite`, so the record is refused rather than stored as 0.
double realAt(const Json& object, const char* key, bool& finite) {
  // `finite` is only ever cleared, never set back to true, so one flag can serve several fields:
  // an infinite salePrice followed by a purchasePrice of 10 still leaves it false. A field that
  // yields no number at all does not touch it.
  const Json& value = json::field(object, key);
  const std::optional<double> number = json::readReal(value);
  if (number && !std::isfinite(*number)) finite = false;
  return cloud::real(value);
}

// The cap itself is allowed: a name of 200 units passes kName and one of 201 does not.
bool within(const QString& text, qsizetype cap) { return text.size() <= cap; }
// Trimming serves only the test for blanks. The length is taken from the untrimmed text, so 199
// letters and two trailing blanks count as 201.
bool present(const QString& text, qsizetype cap) { return !text.trimmed().isEmpty() && within(text, cap); }

}  // namespace

Json CloudSyncPushItem::toJson() const {
  Json object = Json::object();
  object["localId"] = json::fromText(localId);
  object["operationType"] = json::fromText(operationType);
  // The only key that a pushed item and its CloudSyncItemResult share, so it is what ties a
  // verdict to its change.
  object["idempotencyKey"] = json::fromText(idempotencyKey);
  object["payload"] = payload;
  object["createdAt"] = json::fromText(cloud::utcText(createdAt));
  return object;
}

CloudSyncItemResult CloudSyncItemResult::fromJson(const Json& object) {
  return {textAt(object, "idempotencyKey"), textAt(object, "status"), textAt(object, "message"),
          cloud::map(json::field(object, "cloudResult"))};
}

CloudSyncPushResult CloudSyncPushResult::fromJson(const Json& data) {
  // The counts are the reply's own and are not derived from `results`.
  return {cloud::integer(json::field(data, "synced")), cloud::integer(json::field(data, "failed")),
          listOf<CloudSyncItemResult>(json::field(data, "results"))};
}

CloudPullProduct CloudPullProduct::fromJson(const Json& object) {
  CloudPullProduct product;
  product.id = textAt(object, "id");
  product.name = textAt(object, "name");
  product.category = textAt(object, "category", QStringLiteral("General"));
  product.unit = textAt(object, "unit", QStringLiteral("piece"));
  // An alias for the record's own flag, which starts as true; the four reads below can each clear
  // it.
  bool& finite = product.numbersFinite;
  product.salePrice = realAt(object, "salePrice", finite);
  product.purchasePrice = realAt(object, "purchasePrice", finite);
  product.currentStock = realAt(object, "currentStock", finite);
  product.minimumStock = realAt(object, "minimumStock", finite);
  product.barcode = cloud::nonEmptyText(json::field(object, "barcode"));
  product.updatedAt = cloud::dateOrEpoch(json::field(object, "updatedAt"));
  product.version = cloud::integer(json::field(object, "version"));
  return product;
}

// Only the id and the name must hold something. Category, unit and barcode may be empty, and an
// absent barcode is measured as an empty text, so it passes.
bool CloudPullProduct::isStorable() const {
  using namespace cloud_pull_caps;
  return numbersFinite && present(id, kId) && present(name, kName) && within(category, kCategory) &&
         within(unit, kUnit) && within(barcode.value_or(QString()), kBarcode);
}

CloudPullCustomer CloudPullCustomer::fromJson(const Json& object) {
  CloudPullCustomer customer;
  customer.id = textAt(object, "id");
  customer.name = textAt(object, "name");
  customer.phone = textAt(object, "phone");
  // The customer's only real number, so the flag is passed directly.
  customer.outstandingBalance = realAt(object, "outstandingBalance", customer.numbersFinite);
  customer.version = cloud::integer(json::field(object, "version"));
  return customer;
}

bool CloudPullCustomer::isStorable() const {
  using namespace cloud_pull_caps;
  // An empty phone is accepted; only its length is limited.
  return numbersFinite && present(id, kId) && present(name, kName) && within(phone, kPhone);
}

CloudPullMapping CloudPullMapping::fromJson(const Json& object) {
  // Three texts filled by position: keep the order entityType, localId, cloudId in step with the
  // header.
  return {textAt(object, "entityType"), textAt(object, "localId"), textAt(object, "cloudId")};
}

// Keeps records that fail isStorable in the lists, so that the merge can count them as
// skippedUnusable.
CloudPullResult CloudPullResult::fromJson(const Json& data) {
  return {cloud::dateOrEpoch(json::field(data, "serverTime")),
          listOf<CloudPullProduct>(json::field(data, "products")),
          listOf<CloudPullCustomer>(json::field(data, "customers")),
          listOf<CloudPullMapping>(json::field(data, "mappings"))};
}

CloudReconciliationResult CloudReconciliationResult::fromJson(const Json& data) {
  CloudReconciliationResult result;
  // A missing status reads as "completed", which makes needsReview false. The counts do not alter
  // that: a conflictCount of 3 with this status still asks for no review.
  result.status = textAt(data, "status", QStringLiteral("completed"));
  result.conflictCount = cloud::integer(json::field(data, "conflictCount"));
  result.stuckCount = cloud::integer(json::field(data, "stuckCount"));
  result.repairedMappingCount = cloud::integer(json::field(data, "repairedMappingCount"));
  result.negativeStockCount = cloud::integer(json::field(data, "negativeStockCount"));
  result.outstandingMismatchCount = cloud::integer(json::field(data, "outstandingMismatchCount"));
  return result;
}
