#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>

namespace devcloud {

// One business's products and customers as the local cloud keeps them: pushed product
// and customer operations change them and pulls serve them, so what one counter of the
// business pushes another pulls. Every record carries the cloud's version and update time, and a
// pull asks only for what changed after its `since`.
//
// A pushed item's idempotency key names one record of one counter, so new content under
// a known key is that record's next version; the same content again (a resend after a
// lost reply) is answered as before and not applied twice. Other operations (invoices,
// payments, expenses, settings) are answered as synced and otherwise left to the real
// cloud. Not thread-safe: the caller holds the demo account's lock.
class DemoSyncRecords {
 public:
  using Json = nlohmann::ordered_json;

  // An empty business. `idTag` goes into the ids this cloud gives its records, so no two
  // businesses hand out the same id.
  explicit DemoSyncRecords(std::string idTag = {});

  // The demo shop's three products and one customer.
  void seedDemoShop();

  // The "data" of the replies to a push and to a pull request body.
  Json push(const Json& body);
  Json pull(const Json& body);

  // Idempotency keys whose content was applied or accepted.
  std::size_t receivedCount() const { return received_.size(); }

 private:
  struct Answer {
    std::string status;
    std::string message;
    Json cloudResult = Json::object();
  };
  struct Received {
    std::string content;  // operation type and payload, as text
    Answer answer;
  };
  // One kind of record (products or customers).
  struct Records {
    const char* entityType;     // the mapping's entity type
    const char* localIdKey;     // the payload key naming the counter's record
    const char* pulledPrefix;   // the local id a counter gives a record it pulled: prefix + cloud id
    const char* cloudIdPrefix;  // of the ids this cloud gives new records
    Json list = Json::array();
    std::map<std::string, std::string> cloudIds;  // device id '\n' local id -> cloud id
    int nextId = 1;
  };

  Answer apply(const std::string& deviceId, const std::string& operationType, const Json& payload,
               const std::string& key);
  Answer upsertProduct(const std::string& deviceId, const Json& payload);
  Answer adjustStock(const std::string& deviceId, const Json& payload);
  Answer upsertCustomer(const std::string& deviceId, const Json& payload);
  Json* find(Records& records, const std::string& deviceId, const std::string& localId);
  Json& create(Records& records, const std::string& deviceId, const std::string& localId);
  Answer touched(Json& record);
  Json changed(Records& records, const std::string& deviceId, long long since, std::size_t limit,
               long long& serverTime, Json& mappings);
  long long nextStamp();

  Records products_{"product", "productLocalId", "cloud-prod-", "cp-"};
  Records customers_{"customer", "customerLocalId", "cloud-cust-", "cc-"};
  std::string idTag_;
  std::map<std::string, Received> received_;  // by idempotency key
  long long lastStamp_ = 0;                   // milliseconds since the epoch, strictly increasing
};

// The current time as the cloud writes times: UTC ISO-8601 with milliseconds.
std::string nowUtcText();

}  // namespace devcloud
