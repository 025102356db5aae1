#pragma once

#include <QDialog>

#include "core/offline/stock_list_item.h"
#include "features/stock/stock_rules.h"

class SVInput;

// Asks how much stock to add or remove, why, and a note; checks nothing itself (the
// facade's rules apply once it has closed).
class AdjustStockDialog final : public QDialog {
  Q_OBJECT

 public:
  AdjustStockDialog(const StockListItem& item, bool reduce, QWidget* parent);

  // What the dialog holds now; read once it was accepted.
  StockAdjustmentDraft draft() const;
  const QString& reason() const { return reason_; }

 private:
  bool reduce_;
  QString reason_;
  SVInput* quantity_;
  SVInput* notes_;
};
