#pragma once

#include <QString>
#include <QtGlobal>

// A saved sale: the screen opens its preview by local id and reports the number and
// how many changes still wait for the cloud.
struct CreateLocalInvoiceResult {
  QString invoiceLocalId;
  QString invoiceNumber;
  qint64 pendingSyncCount = 0;

  friend bool operator==(const CreateLocalInvoiceResult&, const CreateLocalInvoiceResult&) = default;
};
