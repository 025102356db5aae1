#pragma once

#include "support/workspace_world.h"

// A small shop worked out by hand; the clock stands on 16 April 2025, 15:00.
//   Today: twelve cash invoices of 10 each (00:30 to 11:30), so 12 invoices and 120.
//   Earlier in April: one invoice of 100 on the 10th. March: one of 500.
//   Expenses: 30 in April, 1000 in March. No item lines, so no cost of goods.
//   This month: revenue 220, net profit 220 - 30 = 190 (all time it would be 720 - 1030).
//   `lowStock` products sit below their minimum; one customer owes 300.
inline DateTime dashDay(int month, int day, int hour = 0, int minute = 0) {
  return DateTime::local(2025, month, day, hour, minute);
}

inline void storeDashboardShop(WorkspaceWorld& world, int lowStock = 1, double owed = 300) {
  world.offline.clock.set(dashDay(4, 16, 15));
  OfflineDatabaseState state;
  state.deviceProfile = {"device-7", "A1", dashDay(1, 1)};
  state.businessProfile.businessName = world.profile.businessName;
  state.businessProfile.ownerName = world.profile.ownerName;
  state.businessProfile.businessTemplate = world.profile.businessTemplate;
  state.customers = {{.localId = "cust-1", .name = "Anil", .outstandingBalance = owed}};
  for (int i = 0; i < 4; ++i) {
    state.products.append({.localId = QStringLiteral("prod-%1").arg(i),
                           .name = QStringLiteral("Item %1").arg(i),
                           .unit = "piece",
                           .salePrice = 30,
                           .purchasePrice = 10,
                           .currentStock = i < lowStock ? 1.0 : 50.0,
                           .minimumStock = 5});
  }
  const auto invoice = [](const QString& id, const QString& customer, double total, const DateTime& at) {
    LocalInvoice invoice;
    invoice.localId = id;
    invoice.invoiceNumber = "INV-" + id;
    invoice.customerLocalId = customer;
    invoice.subtotal = total;
    invoice.totalAmount = total;
    invoice.paymentMethod = LocalPaymentMethod::cash;
    invoice.paymentStatus = "paid";
    invoice.createdAt = at;
    return invoice;
  };
  state.invoices.append(invoice("march", "cust-1", 500, dashDay(3, 20, 10)));
  state.invoices.append(invoice("april", "cust-1", 100, dashDay(4, 10, 11)));
  for (int i = 0; i < 12; ++i)
    state.invoices.append(invoice(QStringLiteral("today-%1").arg(i), "cust-1", 10, dashDay(4, 16, i, 30)));
  state.expenses = {{"exp-0", "rent", 1000, std::nullopt, std::nullopt, LocalPaymentMethod::cash,
                     LocalSyncStatus::pending, dashDay(3, 5)},
                    {"exp-1", "tea", 30, std::nullopt, std::nullopt, LocalPaymentMethod::cash,
                     LocalSyncStatus::pending, dashDay(4, 5)}};
  world.offline.store.save(state);
  world.offline.writer.replaceCoreState(state);
}
