/*
 * Stores one small shop in a test world so that screen tests can check figures worked out by hand.
 * storeReportShop() sets the clock, fills an OfflineDatabaseState and hands it to both the store
 * and the writer. The tests of the figures and of the workspace expect the same numbers, so a
 * changed amount here has to be followed through both. The functions are inline because more than
 * one source file includes this header.
 */
#pragma once

#include "support/workspace_world.h"

// A small shop whose April figures are worked out by hand; the clock stands on
// Wednesday 16 April 2025, so "This month" is April.
//   Invoices of April: 100 cash (2 apples, 1 bread), 200 on credit (5 bread, a repair
//   service of 50), 60 by UPI (2 apples); March: 500 cash.
//   Revenue 360 over 3 invoices (average 120); cost of goods 4 apples x 10 + 6 bread x 20
//   = 160; expenses of April 1000 + 250.5; net profit 360 - 160 - 1250.5 = -1050.5.
//   Collected in April 100 + 60 + 25 (a late payment of the March invoice) = 185;
//   credit given 200; outstanding 300 + 50 = 350.
//   Top items: Bread 190 (6), Apple 120 (4), Repair 50 (1). Apples are low on stock.
inline DateTime shopDay(int month, int day, int hour = 0) { return DateTime::local(2025, month, day, hour); }

// Call it before the load that should succeed. The retry test opens its workspace on a world
// without the shop, sees the load fail, and stores the shop only then.
inline void storeReportShop(WorkspaceWorld& world) {
  world.offline.clock.set(shopDay(4, 16, 15));
  OfflineDatabaseState state;
  state.deviceProfile = {"device-7", "A1", shopDay(1, 1)};
  // Names and template come from the world's own profile, so the stored business matches the one
  // the world describes.
  state.businessProfile.businessName = world.profile.businessName;
  state.businessProfile.ownerName = world.profile.ownerName;
  state.businessProfile.businessTemplate = world.profile.businessTemplate;
  state.customers = {{.localId = "cust-1", .name = "Anil", .outstandingBalance = 300},
                     {.localId = "cust-2", .name = "Bina", .outstandingBalance = 50}};
  // Cost of goods comes from purchasePrice, 10 an apple and 20 a bread. The lines below need not
  // follow salePrice: bread is sold there at 50, 40 and 30.
  state.products = {{.localId = "prod-1",
                     .name = "Apple",
                     .unit = "piece",
                     .salePrice = 30,
                     .purchasePrice = 10,
                     .currentStock = 2,
                     .minimumStock = 5},
                    {.localId = "prod-2",
                     .name = "Bread",
                     .unit = "piece",
                     .salePrice = 40,
                     .purchasePrice = 20,
                     .currentStock = 50,
                     .minimumStock = 5}};
  const auto invoice = [](const QString& id, const QString& customer, double total, LocalPaymentMethod method,
                          const DateTime& at) {
    LocalInvoice invoice;
    invoice.localId = id;
    invoice.invoiceNumber = "INV-" + id;
    invoice.customerLocalId = customer;
    invoice.subtotal = total;
    invoice.totalAmount = total;
    invoice.paymentMethod = method;
    // Here the status follows the method, so inv-2 on credit becomes pending and the others paid.
    invoice.paymentStatus = method == LocalPaymentMethod::credit ? "pending" : "paid";
    invoice.createdAt = at;
    return invoice;
  };
  // The quantity must not be zero, as the unit price is total / quantity: 5 bread for 150 make 30
  // each.
  const auto line = [](const QString& id, const QString& invoice, const QString& item, const QString& name,
                       double quantity, double total) {
    return LocalInvoiceItem{id, invoice, item, name, std::nullopt, quantity, total / quantity,
                            0,  0,       0,    total};
  };
  state.invoices = {invoice("inv-0", "cust-1", 500, LocalPaymentMethod::cash, shopDay(3, 20, 10)),
                    invoice("inv-1", "cust-1", 100, LocalPaymentMethod::cash, shopDay(4, 2, 10)),
                    invoice("inv-2", "cust-2", 200, LocalPaymentMethod::credit, shopDay(4, 10, 11)),
                    invoice("inv-3", "cust-1", 60, LocalPaymentMethod::upi, shopDay(4, 15, 18))};
  // The lines of an invoice add up to its total. item-0 belongs to March; if it slipped into
  // April, Bread would show 690 instead of 190.
  state.invoiceItems = {
      line("item-0", "inv-0", "prod-2", "Bread", 10, 500), line("item-1", "inv-1", "prod-1", "Apple", 2, 60),
      line("item-2", "inv-1", "prod-2", "Bread", 1, 40),   line("item-3", "inv-2", "prod-2", "Bread", 5, 150),
      line("item-4", "inv-2", "svc-1", "Repair", 1, 50),   line("item-5", "inv-3", "prod-1", "Apple", 2, 60)};
  // inv-2 has no payment, being on credit. pay-0 and pay-x together make up the 500 of inv-0, but
  // only the 25 of 12 April belongs to April's collections.
  state.payments = {
      {"pay-0", "inv-0", 475, LocalPaymentMethod::cash, LocalSyncStatus::pending, shopDay(3, 20, 10)},
      {"pay-1", "inv-1", 100, LocalPaymentMethod::cash, LocalSyncStatus::pending, shopDay(4, 2, 10)},
      {"pay-x", "inv-0", 25, LocalPaymentMethod::upi, LocalSyncStatus::pending, shopDay(4, 12, 9)},
      {"pay-3", "inv-3", 60, LocalPaymentMethod::upi, LocalSyncStatus::pending, shopDay(4, 15, 18)}};
  // exp-0 lies in March, and its 5000 would show at once next to April's 1250.5 if the range let
  // it in.
  state.expenses = {{"exp-0", "rent", 5000, std::nullopt, std::nullopt, LocalPaymentMethod::cash,
                     LocalSyncStatus::pending, shopDay(3, 5)},
                    {"exp-1", "rent", 1000, "Landlord", std::nullopt, LocalPaymentMethod::cash,
                     LocalSyncStatus::pending, shopDay(4, 5)},
                    {"exp-2", "electricity", 250.5, std::nullopt, "Bill", LocalPaymentMethod::upi,
                     LocalSyncStatus::pending, shopDay(4, 12)}};
  // Both receive the same finished state, so the lists above must be complete by this point.
  world.offline.store.save(state);
  world.offline.writer.replaceCoreState(state);
}
