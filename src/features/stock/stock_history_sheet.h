#pragma once

#include <QList>

#include "app/toolkit/bottom_sheet.h"
#include "core/offline/stock_list_item.h"
#include "core/stock/stock_records.h"

// A product's latest stock movements, newest first, as they were when it opened.
class StockHistorySheet final : public BottomSheet {
  Q_OBJECT

 public:
  StockHistorySheet(const StockListItem& item, const QList<StockLedgerRow>& rows, QWidget* context);
};
