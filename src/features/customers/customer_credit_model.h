#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

#include "features/customers/customers_workspace_state.h"

// The rows of one page of the customers screen as a table: the credit columns
// (Customer, Phone, Outstanding, Days Overdue, Last Activity, Action) or the customer
// columns (Customer, Phone, City, Spent, Outstanding, Last Purchase, Action). The action
// cell holds no text: the view puts the row's buttons there.
class CustomerCreditModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  using Translate = std::function<QString(const QString&)>;

  explicit CustomerCreditModel(CustomersWorkspaceMode mode, Translate translate = {},
                               QObject* parent = nullptr);

  void setRows(QList<CustomerCreditRow> rows);
  const QList<CustomerCreditRow>& rows() const { return rows_; }
  int actionColumn() const { return static_cast<int>(headings_.size()) - 1; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The text of one cell, as shown.
  QString cellText(const CustomerCreditRow& row, int column) const;

 private:
  CustomersWorkspaceMode mode_;
  Translate translate_;
  QStringList headings_;
  QList<CustomerCreditRow> rows_;
};
