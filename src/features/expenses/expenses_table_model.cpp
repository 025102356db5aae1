/*
 * Turns one page of expense rows into aligned display text for a table view, which is told of new
 * rows by a full model reset.
 */
#include "features/expenses/expenses_table_model.h"

#include "core/support/format_routines.h"
#include "core/support/text_routines.h"
#include "features/expenses/expenses_state.h"

void ExpensesTableModel::setRows(QList<ExpenseRow> rows) {
  // The reset makes attached views drop their index widgets, so buttons in the action column must
  // be set again after it.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void ExpensesTableModel::setHeadings(QStringList headings) {
  headings_ = std::move(headings);
  emit headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
}

QVariant ExpensesTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ExpenseRow& row = rows_[index.row()];
  // Alignment is answered before the check below, which turns away the roles other than display.
  if (role == Qt::TextAlignmentRole && index.column() == amount)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  // A missing text and an empty one both show as "-".
  const auto orDash = [](const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
  };
  switch (index.column()) {
    case date: return dateLabel(row.date);
    case category: return expenseLabel(row.category);
    case vendor: return orDash(row.vendorName);
    case description: return orDash(row.description);
    case payment: return expenseMethodLabel(row.paymentMethod);
    case amount: return money(row.amount);
    default: return {};
  }
}

QVariant ExpensesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // A section without a heading yields an empty string.
  return headings_.value(section);
}
