/*
 * The mode given at construction picks the headings, and their number sets the column count and
 * the place of the action column. cellText() uses the same mode to match fields to columns, so a
 * column change has to be made in both places.
 */
#include "features/customers/customer_credit_model.h"

#include "core/support/format_routines.h"

CustomerCreditModel::CustomerCreditModel(CustomersWorkspaceMode mode, Translate translate, QObject* parent)
    : QAbstractTableModel(parent), mode_(mode), translate_(std::move(translate)) {
  // Kept untranslated, as headerData() translates at each request. Six headings put actionColumn()
  // at 5, seven put it at 6.
  headings_ = mode == CustomersWorkspaceMode::creditLedger
                  ? QStringList{QStringLiteral("Customer"),      QStringLiteral("Phone"),
                                QStringLiteral("Outstanding"),   QStringLiteral("Days Overdue"),
                                QStringLiteral("Last Activity"), QStringLiteral("Action")}
                  : QStringList{QStringLiteral("Customer"),    QStringLiteral("Phone"),
                                QStringLiteral("City"),        QStringLiteral("Spent"),
                                QStringLiteral("Outstanding"), QStringLiteral("Last Purchase"),
                                QStringLiteral("Action")};
}

// The reset tells attached views to drop their indexes and read the new rows.
void CustomerCreditModel::setRows(QList<CustomerCreditRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int CustomerCreditModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CustomerCreditModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QString CustomerCreditModel::cellText(const CustomerCreditRow& row, int column) const {
  if (column == actionColumn()) return {};
  if (column == 0) return row.name;
  if (column == 1) return row.phone;
  // The same number means different fields: column 2 is the balance in the ledger and the city
  // otherwise.
  if (mode_ == CustomersWorkspaceMode::creditLedger) {
    switch (column) {
      case 2: return money(row.outstandingBalance);
      case 3: return QString::number(row.daysOutstanding) + QStringLiteral(" days");
      case 4: return customerDateLabel(row.lastPurchase);
    }
    return {};
  }
  switch (column) {
    case 2: return row.city.value_or(QStringLiteral("-"));
    case 3: return money(row.totalPurchases);
    case 4: return money(row.outstandingBalance);
    case 5: return customerDateLabel(row.lastPurchase);
  }
  return {};
}

QVariant CustomerCreditModel::data(const QModelIndex& index, int role) const {
  // Rows are checked here because cellText() takes a row that already exists.
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  if (role == Qt::DisplayRole) return cellText(rows_[index.row()], index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant CustomerCreditModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= headings_.size()) {
    return {};
  }
  // Without a translate function the heading is shown as stored.
  return translate_ ? translate_(headings_[section]) : headings_[section];
}
