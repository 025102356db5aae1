#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/business/business_template.h"
#include "core/offline/stock_list_item.h"
#include "core/support/format_routines.h"
#include "core/values/date_time.h"

// The rules every stock screen shares: low and out, the status chip, quantity texts,
// the template column, the row actions and the reasons of a stock adjustment.

enum class StockStatus { inStock, low, out };
enum class StockAction { add, reduce, history, edit };

namespace stock_rules {

// Low: at or below the minimum; out: at or below 0 (0 with minimum 0 is both).
bool isLow(const StockListItem& item);
bool isOut(const StockListItem& item);
StockStatus statusOf(const StockListItem& item);
// "Out of stock", "Low stock" or "In stock".
QString statusText(StockStatus status);

// The row actions in menu order, and each one's label.
QList<StockAction> actions();
QString actionLabel(StockAction action);
QString actionIcon(StockAction action);

QString templateColumnTitle(BusinessTemplate businessTemplate);
// The template's parts joined with " / ", else the trimmed SKU, else "-".
QString templateSummary(const StockListItem& item, BusinessTemplate businessTemplate);
// A tile's grey line: category, summary, "₹n sell" and "Min n", the non-empty ones joined with " - ".
QString tileLine(const StockListItem& item, BusinessTemplate businessTemplate);

// The reason codes an adjustment offers, in order, and the label of a stored reason
// ("damage: broken seal" reads "Damage: broken seal").
QStringList adjustmentReasons();
QString reasonLabel(const QString& storedReason);

// A history row's time (DD-MM-YYYY HH:MM, local) and signed quantity ("+4", "-2").
QString historyTimeText(const DateTime& time);
QString historyQuantityText(double quantity);

}  // namespace stock_rules

// What the adjustment dialog hands back.
struct StockAdjustmentDraft {
  double quantity = 0;  // signed: a reduction is negative
  QString reason;
  QString notes;  // as typed

  // The reason code, and ": " with the trimmed notes when there are any.
  QString reasonWithNotes() const;
  // From the dialog's texts: the quantity read as a decimal (0 when not a number), its
  // sign turned when reducing.
  static StockAdjustmentDraft fromInput(const QString& quantityText, bool reduce, const QString& reason,
                                        const QString& notes);
};
