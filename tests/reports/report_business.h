/*
 * Sets up a shop with hand-chosen sales and compares the reports kept by a running repository with
 * ones worked out anew. ReportBusiness fills state, and save() hands it to the store and the
 * writer. A test can then change the tables with sell() or run() and call expectAsFresh(), which
 * sets the kept report against those of a second connection to the same database. sell() and run()
 * leave state as it was, and the second connection's reports are still given that state.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_reports_read_repository.h"
#include "support/business_fixture.h"

// Leaving out the time gives midnight, so at(4, 2) is the first instant after 1 April and can
// serve as an exclusive end.
inline DateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateTime::local(2025, month, day, hour, minute, second);
}

// The number is built from the id, so inv-a becomes INV-inv-a, and the subtotal equals the total.
// The status does not follow the payment method: a credit sale is marked paid unless the caller
// passes another status.
inline LocalInvoice invoiceOf(const QString& id, const QString& customer, double total,
                              LocalPaymentMethod method, DateTime createdAt, const QString& status = "paid") {
  LocalInvoice invoice;
  invoice.localId = id;
  invoice.invoiceNumber = "INV-" + id;
  invoice.customerLocalId = customer;
  invoice.subtotal = total;
  invoice.totalAmount = total;
  invoice.paymentMethod = method;
  invoice.paymentStatus = status;
  invoice.createdAt = createdAt;
  return invoice;
}

// The unit price is derived, so quantity must not be zero: 5 for 150 gives 30 each. The values are
// positional and must keep the field order of LocalInvoiceItem.
inline LocalInvoiceItem lineOf(const QString& id, const QString& invoice, const QString& item,
                               const QString& name, double quantity, double total) {
  return {id, invoice, item, name, std::nullopt, quantity, total / quantity, 0, 0, 0, total};
}

inline LocalExpense expenseOf(const QString& id, double amount, DateTime createdAt) {
  return {id,
          "Rent",
          amount,
          std::nullopt,
          std::nullopt,
          LocalPaymentMethod::cash,
          LocalSyncStatus::pending,
          createdAt};
}

// A small shop with sales before, inside and after the range March plus 1 April 2025,
// a sale on credit, a voided one, a line of a service and collections; the clock stands
// at 1 April 2025 12:00.
struct ReportBusiness {
  OfflineWorld world;
  OfflineDatabaseState state;
  // ranges reads start and end in its initializer, and members are initialized in order of
  // declaration, so both must stay above it.
  const DateTime start = at(3, 1);
  const DateTime end = at(4, 2);
  // The ranges a kept report is compared over: open, closed, open at either end.
  const QList<std::pair<std::optional<DateTime>, std::optional<DateTime>>> ranges = {
      {std::nullopt, std::nullopt}, {start, end}, {at(3, 10), std::nullopt}, {std::nullopt, at(3, 16)}};

  ReportBusiness() {
    state.deviceProfile = {"device-7", "A1", at(1, 1)};
    state.businessProfile.businessName = "Sharma Store";
    state.businessProfile.businessTemplate = BusinessTemplate::generalRetail;
    state.customers = {{.localId = "cust-1", .name = "Anil", .outstandingBalance = 300},
                       {.localId = "cust-2", .name = "Bina", .outstandingBalance = 50.5}};
    // Apple's stock of 2 is under its minimum of 5 and Bread's 50 is well over, so one product is
    // low and one is not. svc-1, sold on inv-b, has no entry here.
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
    // The dates sit on the edges of the range: inv-before is one second too early, inv-a falls
    // exactly on start, and inv-end exactly on end, which is already outside. A wrong comparison
    // at either bound would bring in 777 or 999, or lose 100.
    state.invoices = {
        invoiceOf("inv-before", "cust-1", 777, LocalPaymentMethod::cash, at(2, 28, 23, 59, 59)),
        invoiceOf("inv-a", "cust-1", 100, LocalPaymentMethod::cash, start),
        invoiceOf("inv-b", "cust-2", 200, LocalPaymentMethod::credit, at(3, 15, 10), "pending"),
        invoiceOf("inv-c", "cust-2", 50, LocalPaymentMethod::upi, at(4, 1, 9), "voided"),
        invoiceOf("inv-end", "cust-1", 999, LocalPaymentMethod::credit, end),
    };
    // The lines of an invoice add up to its total, such as 60 + 40 = 100 for inv-a and 150 + 50 =
    // 200 for inv-b. Keep both lists in step when changing an amount.
    state.invoiceItems = {
        lineOf("item-0", "inv-before", "prod-1", "Apple", 7, 777),
        lineOf("item-1", "inv-a", "prod-1", "Apple", 2, 60),
        lineOf("item-2", "inv-a", "prod-2", "Bread", 1, 40),
        lineOf("item-3", "inv-b", "prod-2", "Bread", 5, 150),
        lineOf("item-4", "inv-b", "svc-1", "Repair", 1, 50),
        lineOf("item-5", "inv-c", "prod-1", "Apple", 1, 50),
        lineOf("item-6", "inv-end", "prod-2", "Bread", 9, 999),
    };
    // inv-b, the pending credit sale, has no entry, so its 200 is sold but not collected.
    state.payments = {
        {"pay-0", "inv-before", 777, LocalPaymentMethod::cash, LocalSyncStatus::pending,
         at(2, 28, 23, 59, 59)},
        {"pay-a", "inv-a", 100, LocalPaymentMethod::cash, LocalSyncStatus::pending, start},
        // A collection in the range for an invoice before it still counts.
        {"pay-x", "inv-before", 25, LocalPaymentMethod::upi, LocalSyncStatus::pending, at(3, 20)},
        {"pay-c", "inv-c", 50, LocalPaymentMethod::upi, LocalSyncStatus::pending, at(4, 1, 9)},
        {"pay-end", "inv-end", 999, LocalPaymentMethod::cash, LocalSyncStatus::pending, end}};
    // Between start and end lie 1000 + 250.5 + 49.5 = 1300. exp-3 falls one second before end and
    // exp-4 exactly on it, while exp-2 falls exactly on the start of the range that opens on 10
    // March.
    state.expenses = {expenseOf("exp-0", 5000, at(2, 1)), expenseOf("exp-1", 1000, start),
                      expenseOf("exp-2", 250.5, at(3, 10)), expenseOf("exp-3", 49.5, at(4, 1, 23, 59, 59)),
                      expenseOf("exp-4", 3000, end)};
    save();
  }

  // Edits of state reach the store and the writer only through this call.
  void save() {
    world.store.save(state);
    world.writer.replaceCoreState(state);
  }
  DashboardReport report(std::optional<DateTime> from, std::optional<DateTime> to) {
    return world.repository.loadDashboardReport(from, to);
  }

  // The kept report of every range against one of a connection that never reported
  // before, from its cache and straight from the tables. Amounts are exact in binary, so
  // any order of summing agrees.
  void expectAsFresh(const char* step) {
    SCOPED_TRACE(step);
    // The second connection has its own repository with no report left from earlier steps, so it
    // cannot repeat an outdated result of the one under test.
    StorvellaDatabase fresh(StorvellaDatabase::pathIn(world.dir.path()));
    DriftReportsReadRepository freshReports(fresh, world.clock);
    for (const auto& [from, to] : ranges) {
      const DashboardReport kept = report(from, to);
      const std::string range = "range " + (from ? from->toIso8601().toStdString() : "open") + " to " +
                                (to ? to->toIso8601().toStdString() : "open");
      EXPECT_EQ(kept,
                freshReports.loadDashboardReport(state, from, to, DriftReportsReadRepository::Source::cache))
          << range;
      EXPECT_EQ(kept,
                freshReports.loadDashboardReport(state, from, to, DriftReportsReadRepository::Source::tables))
          << range << " from the tables";
    }
  }
  // Writes straight to the tables and does not add the sale to state. The sale goes to cust-1, is
  // marked paid and gets a payment of the full total at createdAt, whatever the method, credit
  // included. The lines carry their own invoice id, which must equal id for them to belong to this
  // sale.
  void sell(const QString& id, double total, LocalPaymentMethod method, const DateTime& createdAt,
            const QList<LocalInvoiceItem>& lines) {
    world.database.posInvoices().insert(
        drift_mapping::valueSet(invoiceOf(id, "cust-1", total, method, createdAt)));
    for (const LocalInvoiceItem& line : lines)
      world.database.posInvoiceItems().insert(drift_mapping::valueSet(line));
    // An id of inv-9 gives pay-inv-9, clear of the payments set up above; an id of just x would
    // repeat pay-x.
    world.database.posPayments().insert(drift_mapping::valueSet(
        LocalPayment{"pay-" + id, id, total, method, LocalSyncStatus::pending, createdAt}));
  }
  void run(const char* sql, const SqlParams& params = {}) { world.database.executeUpdate(sql, params); }
};
