#pragma once

#include <QList>

#include "app/toolkit/bottom_sheet.h"
#include "core/customers/customer_records.h"

// One customer's sheet: contact details, spend and balance, the newest invoices and
// credit movements as they were when it opened, and "Collect" when the customer owes.
// "Collect" closes the sheet as accepted; the workspace then opens the payment dialog.
class CustomerDetailSheet final : public BottomSheet {
  Q_OBJECT

 public:
  static constexpr double kHeightFraction = 0.88;

  CustomerDetailSheet(const CustomerCreditRow& row, const QString& recordLabel,
                      const QList<CustomerCreditLedgerRow>& movements,
                      const QList<CustomerInvoiceHistoryRow>& invoices, bool canCollect, QWidget* context);
};
