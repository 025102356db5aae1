/*
 * Converts sync records to and from the cloud's JSON. An outgoing push item is written by
 * toJson(), while the fromJson() functions build records from replies, reading each field through
 * the cloud and json helpers instead of touching the JSON directly. The push and pull results are
 * composites: they name the element type to listOf for each array they contain.
 */
#include "features/sync_status/core/cloud_sync_records.h"

#include "features/sync_status/core/cloud_transport.h"

using cloud::listOf;
using cloud::textAt;

Json CloudSyncPushItem::toJson() const {
  Json object = Json::object();
  object["localId"] = json::fromText(localId);
  object["operationType"] = json::fromText(operationType);
  object["idempotencyKey"] = json::fromText(idempotencyKey);
  // The payload is assigned as it stands, while the fields around it are converted from text and
  // the creation time is first written out by utcText.
  object["payload"] = payload;
  object["createdAt"] = json::fromText(cloud::utcText(createdAt));
  return object;
}

CloudSyncItemResult CloudSyncItemResult::fromJson(const Json& object) {
  // The braces match values by position, not by name, so two texts swapped here would still
  // compile and land in the wrong fields. The other brace returns below follow the same rule.
  return {textAt(object, "idempotencyKey"), textAt(object, "status"), textAt(object, "message"),
          cloud::map(json::field(object, "cloudResult"))};
}

CloudSyncPushResult CloudSyncPushResult::fromJson(const Json& data) {
  return {cloud::integer(json::field(data, "synced")), cloud::integer(json::field(data, "failed")),
          listOf<CloudSyncItemResult>(json::field(data, "results"))};
}

CloudPullProduct CloudPullProduct::fromJson(const Json& object) {
  CloudPullProduct product;
  product.id = textAt(object, "id");
  product.name = textAt(object, "name");
  // Category and unit carry a fallback of their own, "General" and "piece"; id and name are read
  // without one.
  product.category = textAt(object, "category", QStringLiteral("General"));
  product.unit = textAt(object, "unit", QStringLiteral("piece"));
  product.salePrice = cloud::real(json::field(object, "salePrice"));
  product.purchasePrice = cloud::real(json::field(object, "purchasePrice"));
  product.currentStock = cloud::real(json::field(object, "currentStock"));
  product.minimumStock = cloud::real(json::field(object, "minimumStock"));
  product.barcode = cloud::nonEmptyText(json::field(object, "barcode"));
  product.updatedAt = cloud::dateOrEpoch(json::field(object, "updatedAt"));
  product.version = cloud::integer(json::field(object, "version"));
  return product;
}

CloudPullCustomer CloudPullCustomer::fromJson(const Json& object) {
  return {textAt(object, "id"), textAt(object, "name"), textAt(object, "phone"),
          cloud::real(json::field(object, "outstandingBalance")),
          cloud::integer(json::field(object, "version"))};
}

CloudPullMapping CloudPullMapping::fromJson(const Json& object) {
  return {textAt(object, "entityType"), textAt(object, "localId"), textAt(object, "cloudId")};
}

CloudPullResult CloudPullResult::fromJson(const Json& data) {
  // The order here is server time, products, customers, mappings; each list names its own element
  // type, so a mismatch with the record shows up when compiling.
  return {cloud::dateOrEpoch(json::field(data, "serverTime")),
          listOf<CloudPullProduct>(json::field(data, "products")),
          listOf<CloudPullCustomer>(json::field(data, "customers")),
          listOf<CloudPullMapping>(json::field(data, "mappings"))};
}

CloudReconciliationResult CloudReconciliationResult::fromJson(const Json& data) {
  CloudReconciliationResult result;
  // The status falls back to "completed", so a caller that needs to know whether anything was
  // found should look at the counts below.
  result.status = textAt(data, "status", QStringLiteral("completed"));
  result.conflictCount = cloud::integer(json::field(data, "conflictCount"));
  result.stuckCount = cloud::integer(json::field(data, "stuckCount"));
  result.repairedMappingCount = cloud::integer(json::field(data, "repairedMappingCount"));
  result.negativeStockCount = cloud::integer(json::field(data, "negativeStockCount"));
  result.outstandingMismatchCount = cloud::integer(json::field(data, "outstandingMismatchCount"));
  return result;
}
