/*
 * Copies a business state with chosen parts replaced, and serializes a state to one JSON object.
 * Both work field by field, by hand, so a new field in the struct must be added here too.
 */
#include "core/offline/offline_database_state.h"

namespace {

// Starts from an explicit array so that an empty list is written as [] and not as null.
template <class T>
Json listToJson(const QList<T>& records) {
  Json array = Json::array();
  for (const T& record : records) array.push_back(record.toJson());
  return array;
}

// Absent and empty differ: no value keeps the target, while a given empty list clears it. With
// three products stored, an empty products list in the changes leaves none.
template <class T>
void replaceIfGiven(T& target, const std::optional<T>& given) {
  if (given) target = *given;
}

}  // namespace

OfflineDatabaseState OfflineDatabaseState::copyWith(const Changes& changes) const {
  // The lists share their data with the original until one is replaced, so the copy is cheap and
  // the original stays unchanged. A field added to Changes without a line below would be silently
  // ignored.
  OfflineDatabaseState copy = *this;
  replaceIfGiven(copy.businessProfile, changes.businessProfile);
  replaceIfGiven(copy.hardwareProfile, changes.hardwareProfile);
  replaceIfGiven(copy.cloudSession, changes.cloudSession);
  replaceIfGiven(copy.products, changes.products);
  replaceIfGiven(copy.productBatches, changes.productBatches);
  replaceIfGiven(copy.productSerials, changes.productSerials);
  replaceIfGiven(copy.services, changes.services);
  replaceIfGiven(copy.customers, changes.customers);
  replaceIfGiven(copy.invoices, changes.invoices);
  replaceIfGiven(copy.invoiceItems, changes.invoiceItems);
  replaceIfGiven(copy.payments, changes.payments);
  replaceIfGiven(copy.stockLedger, changes.stockLedger);
  replaceIfGiven(copy.creditLedger, changes.creditLedger);
  replaceIfGiven(copy.expenses, changes.expenses);
  replaceIfGiven(copy.printJobs, changes.printJobs);
  replaceIfGiven(copy.syncQueue, changes.syncQueue);
  return copy;
}

Json OfflineDatabaseState::toJson() const {
  // Keys keep the order of these lines, so moving one changes the backup's text and with it the
  // checksum. The session is written as its own toJson gives it; the backup service blanks the
  // cookie afterwards.
  Json object = Json::object();
  object["deviceProfile"] = deviceProfile.toJson();
  object["businessProfile"] = businessProfile.toJson();
  object["hardwareProfile"] = hardwareProfile.toJson();
  object["cloudSession"] = cloudSession.toJson();
  object["products"] = listToJson(products);
  object["productVariants"] = listToJson(productVariants);
  object["productBatches"] = listToJson(productBatches);
  object["productSerials"] = listToJson(productSerials);
  object["services"] = listToJson(services);
  object["customers"] = listToJson(customers);
  object["invoices"] = listToJson(invoices);
  object["invoiceItems"] = listToJson(invoiceItems);
  object["payments"] = listToJson(payments);
  object["stockLedger"] = listToJson(stockLedger);
  object["creditLedger"] = listToJson(creditLedger);
  object["expenses"] = listToJson(expenses);
  object["printJobs"] = listToJson(printJobs);
  object["syncQueue"] = listToJson(syncQueue);
  return object;
}
