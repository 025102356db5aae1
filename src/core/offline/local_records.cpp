/*
 * Gives the business records their JSON form and makes edited copies of products and customers.
 * Each record type has a codec table, and the macro near the end connects that table to the type's
 * toJson and fromJson. Most rows read one key into one member; a few rows receive the whole
 * object, because their fallback depends on other keys. Records point to each other by local id
 * text, and reading does not look up the record behind an id. The copy methods set the result back
 * to pending, so an edit does not keep the state of the values it replaced.
 */
#include "core/offline/local_records.h"

#include "core/offline/record_codec.h"

using codec::field;

namespace {

// Wraps the reader in a form that field() takes, like codec::text(). A missing or unknown name
// gives cash, so a row that must tell "no method" from cash needs its own reader, as the credit
// ledger has.
auto paymentMethod() {
  return [](const Json& value) { return json::readPaymentMethod(value); };
}
// Text outside the three known names reads as pending, so a damaged state is not taken for
// accepted by the cloud.
auto syncStatus() {
  return [](const Json& value) { return json::readSyncStatus(value); };
}

// A member without a row is neither written nor read, yet the defaulted operator== still compares
// it. Add the row together with the member, or a record may differ from itself after a round trip.
const codec::RecordCodec<LocalProduct>& productCodec() {
  using R = LocalProduct;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("name", &R::name, codec::text()),
      field("category", &R::category, codec::text()),
      field("hsnCode", &R::hsnCode, codec::nullableString()),
      field("description", &R::description, codec::nullableString()),
      field("sku", &R::sku, codec::nullableString()),
      field("unit", &R::unit, codec::text()),
      field("salePrice", &R::salePrice, codec::real()),
      field("purchasePrice", &R::purchasePrice, codec::real()),
      field("gstRate", &R::gstRate, codec::real()),
      field("currentStock", &R::currentStock, codec::real()),
      field("minimumStock", &R::minimumStock, codec::real()),
      field("barcode", &R::barcode, codec::nullableString()),
      field("imagePath", &R::imagePath, codec::nullableString()),
      field("templateFields", &R::templateFields, codec::stringMap()),
      field("cloudVersion", &R::cloudVersion, codec::integer()),
      field("syncStatus", &R::syncStatus, syncStatus()),
      field("updatedAt", &R::updatedAt, codec::date()),
  };
  return instance;
}

// The product is named by its local id alone, here and in batches and serials, so these lists can
// be read before or after the products.
const codec::RecordCodec<LocalProductVariant>& variantCodec() {
  using R = LocalProductVariant;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("productLocalId", &R::productLocalId, codec::text()),
      field("name", &R::name, codec::text()),
      field("value", &R::value, codec::text()),
      field("syncStatus", &R::syncStatus, syncStatus()),
  };
  return instance;
}

// The expiry date is optional in the record, so it takes the nullable reader: a batch without a
// date stays without one.
const codec::RecordCodec<LocalProductBatch>& batchCodec() {
  using R = LocalProductBatch;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("productLocalId", &R::productLocalId, codec::text()),
      field("batchNumber", &R::batchNumber, codec::text()),
      field("expiryDate", &R::expiryDate, codec::nullableDate()),
      field("quantity", &R::quantity, codec::real()),
      field("syncStatus", &R::syncStatus, syncStatus()),
  };
  return instance;
}

const codec::RecordCodec<LocalProductSerial>& serialCodec() {
  using R = LocalProductSerial;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("productLocalId", &R::productLocalId, codec::text()),
      field("serialNumber", &R::serialNumber, codec::text()),
      field("warrantyMonths", &R::warrantyMonths, codec::integer()),
      field("syncStatus", &R::syncStatus, syncStatus()),
  };
  return instance;
}

const codec::RecordCodec<LocalServiceItem>& serviceCodec() {
  using R = LocalServiceItem;
  // Two rows share a line here, but the key order is still localId, name, category, rate,
  // syncStatus.
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),      field("name", &R::name, codec::text()),
      field("category", &R::category, codec::text()),    field("rate", &R::rate, codec::real()),
      field("syncStatus", &R::syncStatus, syncStatus()),
  };
  return instance;
}

// The phone is a plain text, unlike the other contact details, so a customer without one holds an
// empty text and not an absent value.
const codec::RecordCodec<LocalCustomer>& customerCodec() {
  using R = LocalCustomer;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("name", &R::name, codec::text()),
      field("phone", &R::phone, codec::text()),
      field("email", &R::email, codec::nullableString()),
      field("address", &R::address, codec::nullableString()),
      field("city", &R::city, codec::nullableString()),
      field("pincode", &R::pincode, codec::nullableString()),
      field("gstNumber", &R::gstNumber, codec::nullableString()),
      field("outstandingBalance", &R::outstandingBalance, codec::real()),
      field("cloudVersion", &R::cloudVersion, codec::integer()),
      field("syncStatus", &R::syncStatus, syncStatus()),
  };
  return instance;
}

const codec::RecordCodec<LocalInvoice>& invoiceCodec() {
  using R = LocalInvoice;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("invoiceNumber", &R::invoiceNumber, codec::text()),
      field("customerLocalId", &R::customerLocalId, codec::text()),
      // A subtotal that does not read falls back to the total.
      {"subtotal", [](const R& r) { return codec::write(r.subtotal); },
       [](R& r, const Json& object) {
         // The total is taken from the JSON object and not from r.totalAmount, so the result does
         // not depend on which row is read first. With totalAmount 118 and no subtotal the result
         // is 118; with a subtotal of 100 it is 100.
         const double total = json::readDouble(json::field(object, "totalAmount"));
         r.subtotal = json::readDouble(json::field(object, "subtotal"), total);
       }},
      field("gstAmount", &R::gstAmount, codec::real()),
      field("discountAmount", &R::discountAmount, codec::real()),
      field("totalAmount", &R::totalAmount, codec::real()),
      field("paymentMethod", &R::paymentMethod, paymentMethod()),
      // Without a stored status a credit sale is pending and any other sale paid.
      {"paymentStatus", [](const R& r) { return codec::write(r.paymentStatus); },
       [](R& r, const Json& object) {
         // The method is read from the object for the same reason as the total above. An unknown
         // or missing method counts as cash and so leads to "paid".
         const bool credit =
             json::readPaymentMethod(json::field(object, "paymentMethod")) == LocalPaymentMethod::credit;
         // A stored text wins over the derived one, so a credit sale saved as "paid" or "voided"
         // keeps that status.
         r.paymentStatus = json::readText(json::field(object, "paymentStatus"),
                                          credit ? QStringLiteral("pending") : QStringLiteral("paid"));
       }},
      field("dueDate", &R::dueDate, codec::nullableDate()),
      field("notes", &R::notes, codec::nullableString()),
      field("syncStatus", &R::syncStatus, syncStatus()),
      field("createdAt", &R::createdAt, codec::date()),
  };
  return instance;
}

const codec::RecordCodec<LocalInvoiceItem>& invoiceItemCodec() {
  using R = LocalInvoiceItem;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("invoiceLocalId", &R::invoiceLocalId, codec::text()),
      field("itemLocalId", &R::itemLocalId, codec::text()),
      field("itemName", &R::itemName, codec::text()),
      field("hsnCode", &R::hsnCode, codec::nullableString()),
      field("quantity", &R::quantity, codec::real()),
      field("unitPrice", &R::unitPrice, codec::real()),
      field("gstRate", &R::gstRate, codec::real()),
      field("gstAmount", &R::gstAmount, codec::real()),
      field("discount", &R::discount, codec::real()),
      // A line total that does not read falls back to quantity times unit price.
      {"totalPrice", [](const R& r) { return codec::write(r.totalPrice); },
       [](R& r, const Json& object) {
         // Quantity 3 at unit price 40 gives 120. The line's tax and discount play no part in this
         // fallback, while a stored total of 110 is kept as 110.
         const double fallback = json::readDouble(json::field(object, "quantity")) *
                                 json::readDouble(json::field(object, "unitPrice"));
         r.totalPrice = json::readDouble(json::field(object, "totalPrice"), fallback);
       }},
  };
  return instance;
}

// The key is "method" here, whereas invoices, expenses and credit entries use "paymentMethod".
// Renaming it would make stored payments read as cash.
const codec::RecordCodec<LocalPayment>& paymentCodec() {
  using R = LocalPayment;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("invoiceLocalId", &R::invoiceLocalId, codec::text()),
      field("amount", &R::amount, codec::real()),
      field("method", &R::method, paymentMethod()),
      field("syncStatus", &R::syncStatus, syncStatus()),
      field("createdAt", &R::createdAt, codec::date()),
  };
  return instance;
}

// The change type is kept as text and is not matched against a list of names, so an unfamiliar
// type is not replaced by a fallback as an unfamiliar payment method is.
const codec::RecordCodec<LocalStockLedgerEntry>& stockLedgerCodec() {
  using R = LocalStockLedgerEntry;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("productLocalId", &R::productLocalId, codec::text()),
      field("changeType", &R::changeType, codec::text()),
      field("quantityChange", &R::quantityChange, codec::real()),
      field("syncStatus", &R::syncStatus, syncStatus()),
      field("createdAt", &R::createdAt, codec::date()),
  };
  return instance;
}

const codec::RecordCodec<LocalCreditLedgerEntry>& creditLedgerCodec() {
  using R = LocalCreditLedgerEntry;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("customerLocalId", &R::customerLocalId, codec::text()),
      field("type", &R::type, codec::text()),
      field("amount", &R::amount, codec::real()),
      // Absent or null stays absent; any other value reads as a method (cash when unknown).
      field("paymentMethod", &R::paymentMethod,
            [](const Json& value) -> std::optional<LocalPaymentMethod> {
              // This test must come first, since readPaymentMethod would turn null into cash and
              // give a method to an entry that has none. The lambda spells out its return type
              // because the two returns have different types.
              if (value.is_null()) return std::nullopt;
              return json::readPaymentMethod(value);
            }),
      field("notes", &R::notes, codec::nullableString()),
      field("syncStatus", &R::syncStatus, syncStatus()),
      field("createdAt", &R::createdAt, codec::date()),
  };
  return instance;
}

// Unlike a credit entry, an expense always has a method: a missing one reads as cash.
const codec::RecordCodec<LocalExpense>& expenseCodec() {
  using R = LocalExpense;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("category", &R::category, codec::text()),
      field("amount", &R::amount, codec::real()),
      field("vendorName", &R::vendorName, codec::nullableString()),
      field("description", &R::description, codec::nullableString()),
      field("paymentMethod", &R::paymentMethod, paymentMethod()),
      field("syncStatus", &R::syncStatus, syncStatus()),
      field("createdAt", &R::createdAt, codec::date()),
  };
  return instance;
}

// An unknown state reads as pending, which for a job means not printed. The two completion times
// and the error text are read independently of the status, so code that changes the status must
// keep them in step. The printer type and name fallbacks repeat the struct's initialisers.
const codec::RecordCodec<LocalPrintJob>& printJobCodec() {
  using R = LocalPrintJob;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("invoiceLocalId", &R::invoiceLocalId, codec::text()),
      field("invoiceNumber", &R::invoiceNumber, codec::text()),
      field("printerType", &R::printerType, codec::text(QStringLiteral("thermal_58mm"))),
      field("printerName", &R::printerName, codec::text(QStringLiteral("Thermal printer"))),
      field("printerAddress", &R::printerAddress, codec::text()),
      field("receiptText", &R::receiptText, codec::text()),
      field("status", &R::status, syncStatus()),
      field("retryCount", &R::retryCount, codec::integer()),
      field("createdAt", &R::createdAt, codec::date()),
      field("lastAttemptAt", &R::lastAttemptAt, codec::nullableDate()),
      field("completedAt", &R::completedAt, codec::nullableDate()),
      field("errorMessage", &R::errorMessage, codec::nullableString()),
  };
  return instance;
}

// The idempotency key is read back as stored and not made anew, so a row loaded again still
// carries the key it was queued with. That is what lets a repeated send be recognised as the same
// change.
const codec::RecordCodec<LocalSyncQueueItem>& syncQueueCodec() {
  using R = LocalSyncQueueItem;
  static const codec::RecordCodec<R> instance{
      field("localId", &R::localId, codec::text()),
      field("operationType", &R::operationType, codec::text()),
      field("idempotencyKey", &R::idempotencyKey, codec::text()),
      field("payload", &R::payload, codec::map()),
      field("status", &R::status, syncStatus()),
      field("createdAt", &R::createdAt, codec::date()),
      field("errorMessage", &R::errorMessage, codec::nullableString()),
  };
  return instance;
}

}  // namespace

// Defines the two functions that the header's macro declares in each record. A record declared
// there but not listed below still compiles, and fails at link time once its JSON functions are
// used. The codec function is called on each use, so a table is built when its record is first
// converted.
#define STORVELLA_RECORD_JSON_IMPL(Type, codecFunction)               \
  Json Type::toJson() const { return codecFunction().toJson(*this); } \
  Type Type::fromJson(const Json& object) { return codecFunction().fromJson(object); }

// These lines take no semicolon, since the expansion ends with a function body. Each codec is
// bound to one record type, so a wrong pairing does not compile.
STORVELLA_RECORD_JSON_IMPL(LocalProduct, productCodec)
STORVELLA_RECORD_JSON_IMPL(LocalProductVariant, variantCodec)
STORVELLA_RECORD_JSON_IMPL(LocalProductBatch, batchCodec)
STORVELLA_RECORD_JSON_IMPL(LocalProductSerial, serialCodec)
STORVELLA_RECORD_JSON_IMPL(LocalServiceItem, serviceCodec)
STORVELLA_RECORD_JSON_IMPL(LocalCustomer, customerCodec)
STORVELLA_RECORD_JSON_IMPL(LocalInvoice, invoiceCodec)
STORVELLA_RECORD_JSON_IMPL(LocalInvoiceItem, invoiceItemCodec)
STORVELLA_RECORD_JSON_IMPL(LocalPayment, paymentCodec)
STORVELLA_RECORD_JSON_IMPL(LocalStockLedgerEntry, stockLedgerCodec)
STORVELLA_RECORD_JSON_IMPL(LocalCreditLedgerEntry, creditLedgerCodec)
STORVELLA_RECORD_JSON_IMPL(LocalExpense, expenseCodec)
STORVELLA_RECORD_JSON_IMPL(LocalPrintJob, printJobCodec)
STORVELLA_RECORD_JSON_IMPL(LocalSyncQueueItem, syncQueueCodec)

#undef STORVELLA_RECORD_JSON_IMPL

LocalProduct LocalProduct::copyWith(const DateTime& newUpdatedAt, const Changes& changes) const {
  // Copying everything first carries over the local id and cloud version, which Changes has no
  // entry for.
  LocalProduct copy = *this;
  if (changes.name) copy.name = *changes.name;
  if (changes.category) copy.category = *changes.category;
  // The member is itself optional, so the change is assigned without unwrapping it. An empty
  // QString counts as given and is stored as an empty text, which is not the same as absent.
  if (changes.hsnCode) copy.hsnCode = changes.hsnCode;
  if (changes.description) copy.description = changes.description;
  if (changes.sku) copy.sku = changes.sku;
  if (changes.unit) copy.unit = *changes.unit;
  if (changes.salePrice) copy.salePrice = *changes.salePrice;
  if (changes.purchasePrice) copy.purchasePrice = *changes.purchasePrice;
  if (changes.gstRate) copy.gstRate = *changes.gstRate;
  // Presence is tested, not the number, so a given 0 counts: stock 5 with a change of 0 becomes 0.
  if (changes.currentStock) copy.currentStock = *changes.currentStock;
  if (changes.minimumStock) copy.minimumStock = *changes.minimumStock;
  if (changes.barcode) copy.barcode = changes.barcode;
  if (changes.imagePath) copy.imagePath = changes.imagePath;
  // The map is replaced as a whole and not merged. To change one extra field, pass the old map
  // with that entry altered, or the other entries are lost.
  if (changes.templateFields) copy.templateFields = *changes.templateFields;
  // Set even when no change was given, so a synced or failed product becomes pending after each
  // copy.
  copy.syncStatus = LocalSyncStatus::pending;
  copy.updatedAt = newUpdatedAt;
  return copy;
}

LocalCustomer LocalCustomer::copyWith(double newOutstandingBalance) const {
  LocalCustomer copy = *this;
  // The argument is the new balance and not a difference: after a payment of 200 on a balance of
  // 500 the caller passes 300.
  copy.outstandingBalance = newOutstandingBalance;
  copy.syncStatus = LocalSyncStatus::pending;
  return copy;
}
