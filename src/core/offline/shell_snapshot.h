#pragma once

#include <QList>
#include <QString>

#include "core/offline/local_profiles.h"
#include "core/offline/stock_list_item.h"

// What the root and the shell show around every screen, read in one facade call: the
// profile rows of the legacy store (never its lists), the kept pending count, the
// failed count over the queue's status index and a low-stock read bounded in rows (it
// still scans the products: no index covers "stock at or below its minimum").
struct ShellSnapshot {
  // The most low-stock rows the snapshot carries, for the notification rule.
  static constexpr qsizetype lowStockLimit = 20;

  LocalDeviceProfile deviceProfile;
  LocalBusinessProfile businessProfile;
  LocalHardwareProfile hardwareProfile;
  // Without its cookie, which lives in secure storage only.
  LocalCloudSession cloudSession;
  // The session's role, trimmed and lower-cased ("owner", "manager", ...; empty when
  // never connected), as the role checks compare it.
  QString role;
  qint64 pendingSyncCount = 0;
  qint64 failedSyncCount = 0;
  // Products at or below their minimum in the product list's order (name, then id), the
  // first the notification rule takes; at most lowStockLimit.
  QList<StockListItem> lowStockItems;
  // All products at or below their minimum, and the customers who owe money: the
  // numbers on the bell and on the credit entry.
  qint64 lowStockCount = 0;
  qint64 creditCustomerCount = 0;
  // Stays 0 until the notification store fills it; nothing here counts notifications.
  qint64 unreadNotificationCount = 0;

  friend bool operator==(const ShellSnapshot&, const ShellSnapshot&) = default;
};

// How many products, customers and invoices (voided ones too) the tables hold.
struct LocalRecordCounts {
  qint64 products = 0;
  qint64 customers = 0;
  qint64 invoices = 0;

  friend bool operator==(const LocalRecordCounts&, const LocalRecordCounts&) = default;
};
