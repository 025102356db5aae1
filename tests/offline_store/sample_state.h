/*
 * Builds the one state that the store and backup tests share, with fixed ids, amounts and times so
 * that results can be compared literally. Expected rows, list orders and the checked-in backup
 * copy depend on these exact values, so an edit here has to be carried into them. Fields left out
 * take their struct defaults, which the tests rely on too, for example pending for customers.
 */
#pragma once

#include "core/offline/offline_database_state.h"

// A small business with one or more entries in every list, listed out of the order
// the store reads them back in, and a session that holds a cookie.
inline OfflineDatabaseState sampleState() {
  // t1 is the earlier time, so lists that hold t2 first come back reversed. One has whole
  // milliseconds and the other full microseconds, which covers both text forms.
  const DateTime t1 = DateTime::local(2025, 1, 31, 9, 30, 5, 123000);
  const DateTime t2 = DateTime::local(2025, 2, 1, 10, 0, 0, 456789);
  OfflineDatabaseState state;
  state.deviceProfile = {QStringLiteral("device-0123"), QStringLiteral("A1"), t1};
  state.businessProfile.businessName = QStringLiteral("Sharma General Store ₹");
  state.businessProfile.ownerName = QStringLiteral("Asha");
  state.hardwareProfile.printerName = QStringLiteral("TVS RP3160");
  state.hardwareProfile.paperWidthChars = 48;
  state.cloudSession.baseUrl = QStringLiteral("http://127.0.0.1:9");
  // Tests search files for secret-cookie, so that text must appear nowhere else in this state.
  state.cloudSession.authCookie = QStringLiteral("sid=secret-cookie");
  state.cloudSession.isConnected = true;
  state.cloudSession.tenantId = QStringLiteral("tenant-1");

  state.products = {
      {.localId = "prod-2",
       .name = "Rice",
       .unit = "kg",
       .salePrice = 55,
       .syncStatus = LocalSyncStatus::synced,
       .updatedAt = t2},
      {.localId = "prod-1", .name = "Dal", .unit = "kg", .salePrice = 120.5, .updatedAt = t1},
  };
  // Filled by position, so the values must follow the field order of the struct; two swapped
  // strings would still compile.
  state.productVariants = {{"var-1", "prod-1", "Size", "1 kg", LocalSyncStatus::pending}};
  state.productBatches = {{"batch-1", "prod-1", "B-7", t2, 10, LocalSyncStatus::failed}};
  state.productSerials = {{"serial-1", "prod-2", "IMEI-1", 12, LocalSyncStatus::synced}};
  state.services = {{"svc-1", "Repair", "General", 300, LocalSyncStatus::pending}};
  state.customers = {
      {.localId = "c-3", .name = "Chitra", .phone = "9000000003", .outstandingBalance = 30},
      {.localId = "c-1", .name = "Anil", .phone = "9000000001", .outstandingBalance = 10},
      {.localId = "c-2", .name = "Bina", .phone = "9000000002", .outstandingBalance = 20},
  };
  state.invoices = {
      {.localId = "inv-2", .invoiceNumber = "INV-25-A1-000002", .totalAmount = 99, .createdAt = t2},
      {.localId = "inv-1", .invoiceNumber = "INV-25-A1-000001", .totalAmount = 50, .createdAt = t1}};
  // 2 times 25 gives the total of 50, which is also the total of inv-1 and the amount of pay-1.
  state.invoiceItems = {{.localId = "item-1",
                         .invoiceLocalId = "inv-1",
                         .itemName = "Dal",
                         .quantity = 2,
                         .unitPrice = 25,
                         .totalPrice = 50}};
  state.payments = {{"pay-1", "inv-1", 50, LocalPaymentMethod::upi, LocalSyncStatus::pending, t1}};
  state.stockLedger = {{"stock-1", "prod-1", "sale", -2, LocalSyncStatus::pending, t1}};
  state.creditLedger = {
      {"credit-1", "c-1", "opening", 10, std::nullopt, std::nullopt, LocalSyncStatus::synced, t1}};
  state.expenses = {{"exp-1", "Rent", 5000, std::nullopt, std::nullopt, LocalPaymentMethod::cash,
                     LocalSyncStatus::pending, t2}};
  LocalPrintJob job;
  job.localId = "print-1";
  job.invoiceLocalId = "inv-1";
  job.status = LocalSyncStatus::failed;
  job.createdAt = t1;
  state.printJobs = {job};
  // The nested braces make the JSON object {"a":1}, not an array. The third value joins the device
  // id and a local id: device-0123 and inv-2.
  state.syncQueue = {{"sync-2", "create_invoice", "device-0123-inv-2", Json{{"a", 1}},
                      LocalSyncStatus::pending, t2, std::nullopt},
                     {"sync-1", "create_customer", "device-0123-c-1", Json::object(), LocalSyncStatus::failed,
                      t1, QStringLiteral("Rejected")}};
  return state;
}
