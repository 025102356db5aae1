#pragma once

#include <QString>

#include <optional>

#include "core/offline/local_enums.h"
#include "core/offline/sync_payload.h"
#include "core/values/date_time.h"
#include "core/values/json.h"
#include "core/values/string_map.h"

// The records of the business's lists. Each has a constructor over every field
// (aggregate initialisation), toJson with its keys in field order (absent optional
// values as null) and a lenient fromJson that never fails.

#define STORVELLA_RECORD_JSON(Type)         \
  Json toJson() const;                      \
  static Type fromJson(const Json& object); \
  friend bool operator==(const Type&, const Type&) = default

// A stock item of the catalogue.
struct LocalProduct {
  QString localId;
  QString name;
  QString category;
  std::optional<QString> hsnCode;
  std::optional<QString> description;
  std::optional<QString> sku;
  QString unit;
  double salePrice = 0;
  double purchasePrice = 0;
  double gstRate = 0;
  double currentStock = 0;
  double minimumStock = 0;
  std::optional<QString> barcode;
  std::optional<QString> imagePath;
  // Values of the template's extra fields, keyed by the field's key ("expiryDate").
  StringMap templateFields;
  qint64 cloudVersion = 0;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;
  DateTime updatedAt;

  // Given fields replace the old ones (an optional text cannot be cleared this way);
  // the copy keeps the local id and cloud version and is always pending.
  struct Changes {
    std::optional<QString> name;
    std::optional<QString> category;
    std::optional<QString> hsnCode;
    std::optional<QString> description;
    std::optional<QString> sku;
    std::optional<QString> unit;
    std::optional<double> salePrice;
    std::optional<double> purchasePrice;
    std::optional<double> gstRate;
    std::optional<double> currentStock;
    std::optional<double> minimumStock;
    std::optional<QString> barcode;
    std::optional<QString> imagePath;
    std::optional<StringMap> templateFields;
  };
  LocalProduct copyWith(const DateTime& updatedAt, const Changes& changes = {}) const;

  STORVELLA_RECORD_JSON(LocalProduct);
};

// A named variant value of a product (size, colour).
struct LocalProductVariant {
  QString localId;
  QString productLocalId;
  QString name;
  QString value;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;

  STORVELLA_RECORD_JSON(LocalProductVariant);
};

// A batch of a product with an expiry date.
struct LocalProductBatch {
  QString localId;
  QString productLocalId;
  QString batchNumber;
  std::optional<DateTime> expiryDate;
  double quantity = 0;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;

  STORVELLA_RECORD_JSON(LocalProductBatch);
};

// One serial number (or IMEI) of a product.
struct LocalProductSerial {
  QString localId;
  QString productLocalId;
  QString serialNumber;
  qint64 warrantyMonths = 0;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;

  STORVELLA_RECORD_JSON(LocalProductSerial);
};

// A service of the service catalogue.
struct LocalServiceItem {
  QString localId;
  QString name;
  QString category;
  double rate = 0;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;

  STORVELLA_RECORD_JSON(LocalServiceItem);
};

// A customer with the running credit balance.
struct LocalCustomer {
  QString localId;
  QString name;
  QString phone;
  std::optional<QString> email;
  std::optional<QString> address;
  std::optional<QString> city;
  std::optional<QString> pincode;
  std::optional<QString> gstNumber;
  double outstandingBalance = 0;
  qint64 cloudVersion = 0;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;

  // The same customer with a new balance, pending.
  LocalCustomer copyWith(double outstandingBalance) const;

  STORVELLA_RECORD_JSON(LocalCustomer);
};

// A saved invoice; its lines are separate records.
struct LocalInvoice {
  QString localId;
  QString invoiceNumber;
  QString customerLocalId;
  double subtotal = 0;
  double gstAmount = 0;
  double discountAmount = 0;
  double totalAmount = 0;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  QString paymentStatus = QStringLiteral("paid");  // "paid", "pending" or "voided"
  std::optional<DateTime> dueDate;
  std::optional<QString> notes;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;
  DateTime createdAt;

  STORVELLA_RECORD_JSON(LocalInvoice);
};

// One line of an invoice; it follows its invoice's sync state and time.
struct LocalInvoiceItem {
  QString localId;
  QString invoiceLocalId;
  QString itemLocalId;
  QString itemName;
  std::optional<QString> hsnCode;
  double quantity = 0;
  double unitPrice = 0;
  double gstRate = 0;
  double gstAmount = 0;
  double discount = 0;
  double totalPrice = 0;

  STORVELLA_RECORD_JSON(LocalInvoiceItem);
};

// A payment received against an invoice.
struct LocalPayment {
  QString localId;
  QString invoiceLocalId;
  double amount = 0;
  LocalPaymentMethod method = LocalPaymentMethod::cash;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;
  DateTime createdAt;

  STORVELLA_RECORD_JSON(LocalPayment);
};

// One change of a product's stock.
struct LocalStockLedgerEntry {
  QString localId;
  QString productLocalId;
  QString changeType;
  double quantityChange = 0;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;
  DateTime createdAt;

  STORVELLA_RECORD_JSON(LocalStockLedgerEntry);
};

// One change of a customer's credit balance.
struct LocalCreditLedgerEntry {
  QString localId;
  QString customerLocalId;
  QString type;  // "opening", "invoice", "payment" or "void_invoice"
  double amount = 0;
  std::optional<LocalPaymentMethod> paymentMethod;
  std::optional<QString> notes;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;
  DateTime createdAt;

  STORVELLA_RECORD_JSON(LocalCreditLedgerEntry);
};

// A business expense.
struct LocalExpense {
  QString localId;
  QString category;
  double amount = 0;
  std::optional<QString> vendorName;
  std::optional<QString> description;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  LocalSyncStatus syncStatus = LocalSyncStatus::pending;
  DateTime createdAt;

  STORVELLA_RECORD_JSON(LocalExpense);
};

// One receipt print job; `status` holds the print state (synced = printed).
struct LocalPrintJob {
  QString localId;
  QString invoiceLocalId;
  QString invoiceNumber;
  QString printerType = QStringLiteral("thermal_58mm");
  QString printerName = QStringLiteral("Thermal printer");
  QString printerAddress;
  QString receiptText;
  LocalSyncStatus status = LocalSyncStatus::pending;
  qint64 retryCount = 0;
  DateTime createdAt;
  std::optional<DateTime> lastAttemptAt;
  std::optional<DateTime> completedAt;
  std::optional<QString> errorMessage;

  STORVELLA_RECORD_JSON(LocalPrintJob);
};

// One change waiting for, or answered by, the cloud.
struct LocalSyncQueueItem {
  QString localId;
  QString operationType;
  QString idempotencyKey;
  SyncPayload payload;  // an empty object until given one
  LocalSyncStatus status = LocalSyncStatus::pending;
  DateTime createdAt;
  std::optional<QString> errorMessage;

  STORVELLA_RECORD_JSON(LocalSyncQueueItem);
};

#undef STORVELLA_RECORD_JSON
