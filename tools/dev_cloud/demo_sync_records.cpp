/*
 * Keeps products and customers in memory and exchanges them with a business's counters. push
 * checks its items against the table of known idempotency keys, and apply hands product and
 * customer operations to a handler that finds or creates the record and ends in touched, which
 * gives it a new version and stamp. pull selects records by that stamp and adds the id mappings of
 * the asking counter. Both paths move the same clock, lastStamp_, and must keep it from going
 * back, or a change could fall behind a counter's last pull and never reach it.
 */
#include "demo_sync_records.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <utility>
#include <vector>

namespace devcloud {
namespace {

using Json = DemoSyncRecords::Json;

// A missing key, a null and a value of another type all read as empty text, so callers need to
// test only for empty.
std::string textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The system clock can be set back, so record stamps come from nextStamp, which corrects for that.
long long nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Splits the value into whole seconds and a three-digit rest: 1743489000125 gives
// "2025-04-01T06:30:00.125Z". millisOf reads the same form back without loss.
std::string stampText(long long millis) {
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis % 1000));
  return std::string(text) + fraction;
}

// Milliseconds of a UTC ISO-8601 text as the client sends it ("2025-04-01T06:30:00.125Z",
// digits beyond the millisecond dropped); -1 when it is absent or unreadable.
long long millisOf(const std::string& text) {
  std::tm utc{};
  int consumed = 0;
  // %n stores how many characters were read and does not count towards the six fields, so consumed
  // ends where a fraction may start.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &consumed) != 6) {
    return -1;
  }
  // std::tm counts years from 1900 and months from 0, so 2025-04 becomes 125 and 3.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  int millis = 0;
  std::size_t at = static_cast<std::size_t>(consumed);
  if (at < text.size() && text[at] == '.') {
    int digits = 0;
    for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
      if (digits++ < 3) millis = millis * 10 + (text[at] - '0');
    }
    // Pads a short fraction to milliseconds: ".5" gives 5, then 50, then 500, while ".1259" has
    // already stopped at 125.
    for (; digits < 3; ++digits) millis *= 10;
  }
  // timegm takes the fields as UTC; mktime would shift the result by the machine's time zone.
  return static_cast<long long>(timegm(&utc)) * 1000 + millis;
}

// The pointer leads into the list's own storage, so it holds only until the next record is added.
Json* findById(Json& list, const std::string& id) {
  for (Json& record : list) {
    if (textOf(record, "id") == id) return &record;
  }
  return nullptr;
}

// Copies the keys the payload carries (null included: a cleared barcode stays cleared).
void copyPresent(Json& record, const Json& payload, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = payload.find(key);
    if (it != payload.end()) record[key] = *it;
  }
}

}  // namespace

DemoSyncRecords::DemoSyncRecords(std::string idTag) : idTag_(std::move(idTag)) {}

// These records get their ids and version 1 directly, without create or touched, so no counter has
// a mapping for them. A counter reaches them through the pulled prefix in find.
void DemoSyncRecords::seedDemoShop() {
  products_.list = Json::array({Json{{"id", "cp-1"},
                                     {"name", "Basmati Rice 1kg"},
                                     {"category", "Grocery"},
                                     {"unit", "piece"},
                                     {"salePrice", 120},
                                     {"purchasePrice", 100},
                                     {"currentStock", 40},
                                     {"minimumStock", 5},
                                     {"barcode", "8901234567890"},
                                     {"updatedAt", stampText(nextStamp())},
                                     {"version", 1}},
                                Json{{"id", "cp-2"},
                                     {"name", "Toor Dal 1kg"},
                                     {"category", "Grocery"},
                                     {"unit", "piece"},
                                     {"salePrice", 160},
                                     {"purchasePrice", 140},
                                     {"currentStock", 25},
                                     {"minimumStock", 5},
                                     {"barcode", "8901234567906"},
                                     {"updatedAt", stampText(nextStamp())},
                                     {"version", 1}},
                                Json{{"id", "cp-3"},
                                     {"name", "Sunflower Oil 1L"},
                                     {"category", "Grocery"},
                                     {"unit", "piece"},
                                     {"salePrice", 150},
                                     {"purchasePrice", 130},
                                     {"currentStock", 30},
                                     {"minimumStock", 5},
                                     {"barcode", "8901234567913"},
                                     {"updatedAt", stampText(nextStamp())},
                                     {"version", 1}}});
  // Numbering goes on after the three seeded products, so the first pushed one gets number 4.
  products_.nextId = 4;
  customers_.list = Json::array({Json{{"id", "cc-1"},
                                      {"name", "Asha Patil"},
                                      {"phone", "9800000001"},
                                      {"outstandingBalance", 0},
                                      {"version", 1},
                                      {"updatedAt", stampText(nextStamp())}}});
  customers_.nextId = 2;
}

Json DemoSyncRecords::push(const Json& body) {
  const std::string deviceId = textOf(body, "deviceId");
  int synced = 0;
  int failed = 0;
  Json results = Json::array();
  const auto items = body.find("items");
  // A body without an items array runs the loop zero times and gets a reply with zero counts and
  // no results.
  for (const Json& item : items != body.end() && items->is_array() ? *items : Json::array()) {
    const std::string key = item.is_object() ? textOf(item, "idempotencyKey") : std::string();
    const std::string operationType = item.is_object() ? textOf(item, "operationType") : std::string();
    Json result{{"idempotencyKey", key}};
    // This answer stands when either text is missing or the item is not an object; such an item
    // fails alone and the rest are still handled.
    Answer answer{"failed", "Missing operation type or idempotency key.", Json::object()};
    if (!key.empty() && !operationType.empty()) {
      const auto payloadField = item.find("payload");
      // An absent or malformed payload becomes an empty object, so the handlers can search it
      // without checking its type.
      const Json payload =
          payloadField != item.end() && payloadField->is_object() ? *payloadField : Json::object();
      // The ordered JSON type keeps keys as they arrived, so the same fields in another order
      // count as new content.
      std::string content = Json{{"operationType", operationType}, {"payload", payload}}.dump();
      const auto known = received_.find(key);
      if (known != received_.end() && known->second.content == content) {
        answer = known->second.answer;  // a resend: answered again, applied once
      } else {
        // Reached by a new key and by a known key with changed content; in the second case the
        // stored content and answer are replaced below.
        answer = apply(deviceId, operationType, payload, key);
        // A refused item may succeed later with the same content, so only accepted ones are kept.
        if (answer.status != "failed") received_[key] = Received{std::move(content), answer};
      }
    }
    result["status"] = answer.status;
    result["message"] = answer.message;
    // Failed answers carry an empty object, so their results have no cloudResult key.
    if (!answer.cloudResult.empty()) result["cloudResult"] = answer.cloudResult;
    (answer.status == "failed" ? failed : synced) += 1;
    results.push_back(std::move(result));
  }
  return Json{{"synced", synced}, {"failed", failed}, {"results", results}};
}

Json DemoSyncRecords::pull(const Json& body) {
  const std::string deviceId = textOf(body, "deviceId");
  // Without a readable since this is -1, which is below every real stamp, so a counter's first
  // pull starts from the oldest record.
  const long long since = millisOf(textOf(body, "since"));
  const auto limitField = body.find("limit");
  // The limit holds for products and customers separately. A request for 0 is raised to 1, 500 is
  // lowered to 200, and a missing or non-integer value gives 100.
  const std::size_t limit = limitField != body.end() && limitField->is_number_integer()
                                ? static_cast<std::size_t>(std::clamp<long>(limitField->get<long>(), 1, 200))
                                : 100;
  // Every change so far is at or before the server time; every later one gets a later stamp.
  lastStamp_ = std::max(nowMillis(), lastStamp_);
  // A copy, because changed may lower the time sent to the counter while lastStamp_ itself must
  // not go back.
  long long serverTime = lastStamp_;
  Json mappings = Json::array();
  Json products = changed(products_, deviceId, since, limit, serverTime, mappings);
  // Works on the serverTime the products may already have lowered. If products were cut at stamp
  // 20 and customers at 50, the reply says 20, and customers from 21 to 50 are served again rather
  // than products being skipped.
  Json customers = changed(customers_, deviceId, since, limit, serverTime, mappings);
  return Json{{"serverTime", stampText(serverTime)},
              {"products", std::move(products)},
              {"customers", std::move(customers)},
              {"mappings", std::move(mappings)}};
}

DemoSyncRecords::Answer DemoSyncRecords::apply(const std::string& deviceId, const std::string& operationType,
                                               const Json& payload, const std::string& key) {
  // Both names take the same path, so an update for a product this cloud does not know creates it.
  if (operationType == "create_product" || operationType == "update_product") {
    return upsertProduct(deviceId, payload);
  }
  if (operationType == "adjust_stock") return adjustStock(deviceId, payload);
  if (operationType == "create_customer") return upsertCustomer(deviceId, payload);
  // The id is built from the idempotency key, so a repeated item gets the same id although no
  // record is stored.
  return Answer{"synced", "", Json{{"cloudId", "cloud-" + key}}};
}

DemoSyncRecords::Answer DemoSyncRecords::upsertProduct(const std::string& deviceId, const Json& payload) {
  const std::string localId = textOf(payload, products_.localIdKey);
  if (localId.empty()) return Answer{"failed", "Missing product id.", Json::object()};
  Json* record = find(products_, deviceId, localId);
  if (record == nullptr) {
    // create leaves the version at 0 and touched raises it to 1, so a new record goes out as
    // version 1.
    record = &create(products_, deviceId, localId);
    (*record)["currentStock"] = 0;
  }
  copyPresent(*record, payload,
              {"name", "category", "unit", "salePrice", "purchasePrice", "minimumStock", "barcode"});
  // A create carries the opening stock; an update leaves the stock to stock adjustments.
  const auto opening = payload.find("openingStock");
  if (opening != payload.end() && opening->is_number()) (*record)["currentStock"] = *opening;
  return touched(*record);
}

DemoSyncRecords::Answer DemoSyncRecords::adjustStock(const std::string& deviceId, const Json& payload) {
  Json* record = find(products_, deviceId, textOf(payload, products_.localIdKey));
  // Failed answers are not remembered by push, so the same adjustment can be sent again and
  // applied once its product exists.
  if (record == nullptr) return Answer{"failed", "Product not found.", Json::object()};
  const auto change = payload.find("quantityChange");
  // The change is signed: stock 40 with -3 becomes 37. A missing or non-numeric quantity counts as
  // 0, yet the record still gets a new version and is pulled again.
  const double quantity = change != payload.end() && change->is_number() ? change->get<double>() : 0;
  (*record)["currentStock"] = record->value("currentStock", 0.0) + quantity;
  return touched(*record);
}

DemoSyncRecords::Answer DemoSyncRecords::upsertCustomer(const std::string& deviceId, const Json& payload) {
  const std::string localId = textOf(payload, customers_.localIdKey);
  if (localId.empty()) return Answer{"failed", "Missing customer id.", Json::object()};
  Json* record = find(customers_, deviceId, localId);
  if (record == nullptr) {
    // The opening balance is read only for a new record. A later push of the same customer changes
    // name and phone and leaves the outstanding balance alone.
    record = &create(customers_, deviceId, localId);
    const auto opening = payload.find("openingBalance");
    (*record)["outstandingBalance"] = opening != payload.end() && opening->is_number() ? *opening : Json(0);
  }
  copyPresent(*record, payload, {"name", "phone"});
  return touched(*record);
}

// The counter's record: by the id this cloud gave it for that counter, or by the local
// id the counter gave a record it pulled.
Json* DemoSyncRecords::find(Records& records, const std::string& deviceId, const std::string& localId) {
  if (localId.empty()) return nullptr;
  // The newline keeps device and local id apart in the key, so two counters may use the same local
  // id for different records.
  const auto mapped = records.cloudIds.find(deviceId + '\n' + localId);
  if (mapped != records.cloudIds.end()) return findById(records.list, mapped->second);
  const std::string prefix = records.pulledPrefix;
  if (localId.rfind(prefix, 0) != 0) return nullptr;
  // Cuts the prefix off to get the cloud id: with prefix "cp-", local id "cp-cp-1" finds the
  // seeded "cp-1", and "cp-cloud-prod-4" finds "cloud-prod-4".
  return findById(records.list, localId.substr(prefix.size()));
}

// Callers must have tried find first, since this adds a record and overwrites any mapping for the
// same counter and local id. The returned reference holds until the next create on the same kind.
Json& DemoSyncRecords::create(Records& records, const std::string& deviceId, const std::string& localId) {
  const std::string id = records.cloudIdPrefix + idTag_ + std::to_string(records.nextId++);
  records.cloudIds[deviceId + '\n' + localId] = id;
  records.list.push_back(Json{{"id", id}, {"version", 0}});
  return records.list.back();
}

// Each handler that changes a record must end here: without a new stamp, counters that have
// already pulled would not see the change.
DemoSyncRecords::Answer DemoSyncRecords::touched(Json& record) {
  record["version"] = record.value("version", 0) + 1;
  record["updatedAt"] = stampText(nextStamp());
  return Answer{"synced", "", Json{{"cloudId", record["id"]}, {"version", record["version"]}}};
}

// The records changed after `since`, oldest change first, at most `limit`. When more
// are waiting, the server time moves back to the last one served so the next pull
// starts there. Each served record this counter pushed comes with its mapping.
Json DemoSyncRecords::changed(Records& records, const std::string& deviceId, long long since,
                              std::size_t limit, long long& serverTime, Json& mappings) {
  // The entries point into records.list, which must not change until the results are copied out
  // below.
  std::vector<std::pair<long long, const Json*>> found;
  for (const Json& record : records.list) {
    const long long stamp = millisOf(textOf(record, "updatedAt"));
    // Strictly later, because a record stamped exactly at since was covered by the pull that
    // returned that time.
    if (stamp > since) found.emplace_back(stamp, &record);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (found.size() > limit) {
    // With stamps 10, 20, 30 and limit 2, this serves 10 and 20 and lowers the server time to 20;
    // the next pull asks from 20 and gets 30. It relies on no two records of a kind sharing a
    // stamp, or one could be lost at the cut.
    found.resize(limit);
    serverTime = std::min(serverTime, found.back().first);
  }
  const std::string devicePrefix = deviceId + '\n';
  Json out = Json::array();
  for (const auto& [stamp, record] : found) {
    const std::string id = textOf(*record, "id");
    for (const auto& [deviceAndLocal, cloudId] : records.cloudIds) {
      // The prefix ends in the newline, so device "a" does not match the entries of device "ab".
      // Other counters' local ids are left out of the reply.
      if (cloudId != id || deviceAndLocal.rfind(devicePrefix, 0) != 0) continue;
      mappings.push_back(Json{{"entityType", records.entityType},
                              {"localId", deviceAndLocal.substr(devicePrefix.size())},
                              {"cloudId", cloudId}});
    }
    out.push_back(*record);
  }
  return out;
}

// Reads the clock without moving lastStamp_, so calling it has no effect on record stamps.
std::string nowUtcText() { return stampText(nowMillis()); }

long long DemoSyncRecords::nextStamp() {
  // If the last stamp is 1000 and the clock shows 1000 or, set back, 990, the result is 1001; at
  // 1500 it is 1500.
  lastStamp_ = std::max(nowMillis(), lastStamp_ + 1);
  return lastStamp_;
}

}  // namespace devcloud
