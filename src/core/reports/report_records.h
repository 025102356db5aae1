#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "core/offline/local_enums.h"
#include "core/values/date_time.h"
#include "core/values/enum_names.h"

// The reports dashboard's report of one date range and the rows it lists.

// How urgent an inventory alert is; screens colour them blue, amber and red.
enum class InventoryAlertSeverity { info, warning, danger };

template <>
struct EnumNames<InventoryAlertSeverity> {
  static constexpr const char* typeName = "InventoryAlertSeverity";
  static constexpr std::array<const char*, 3> names{"info", "warning", "danger"};
};

struct ReportInvoiceRow {
  QString invoiceNumber;
  QString customerName;  // "Walk-in" when the invoice has no customer
  double total = 0;
  DateTime date;

  friend bool operator==(const ReportInvoiceRow&, const ReportInvoiceRow&) = default;
};

struct DailySalesRow {
  QString dayLabel;  // DD-MM-YYYY
  double total = 0;

  friend bool operator==(const DailySalesRow&, const DailySalesRow&) = default;
};

struct TopItemRow {
  QString itemName;
  double quantitySold = 0;
  double amount = 0;

  friend bool operator==(const TopItemRow&, const TopItemRow&) = default;
};

struct ExpenseRow {
  QString expenseId;
  QString category;
  double amount = 0;
  std::optional<QString> vendorName;
  std::optional<QString> description;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  DateTime date;

  friend bool operator==(const ExpenseRow&, const ExpenseRow&) = default;
};

// Built by the expenses screen from the report's expense rows.
struct ExpenseCategoryTotal {
  QString category;
  double total = 0;
  qint64 count = 0;

  friend bool operator==(const ExpenseCategoryTotal&, const ExpenseCategoryTotal&) = default;
};

struct InventoryAlertRow {
  QString title;
  QString message;
  InventoryAlertSeverity severity = InventoryAlertSeverity::info;

  friend bool operator==(const InventoryAlertRow&, const InventoryAlertRow&) = default;
};

struct DashboardReport {
  double totalSales = 0;
  double todaySales = 0;
  double costOfGoods = 0;
  double collected = 0;
  double creditSales = 0;
  double expenses = 0;
  double totalOutstanding = 0;
  qint64 invoiceCount = 0;
  qint64 productCount = 0;
  qint64 lowStockCount = 0;
  QList<ReportInvoiceRow> recentInvoices;    // at most 8
  QList<InventoryAlertRow> inventoryAlerts;  // at most 8
  QList<TopItemRow> topItems;                // at most 8
  QList<ExpenseRow> expenseRows;             // at most 200
  QList<DailySalesRow> dailySales;           // at most 14

  double netProfit() const { return totalSales - costOfGoods - expenses; }
  // 0 when nothing was sold, so an empty range shows no margin rather than a division error.
  double profitMarginPercent() const { return totalSales == 0 ? 0 : netProfit() / totalSales * 100; }

  friend bool operator==(const DashboardReport&, const DashboardReport&) = default;
};
