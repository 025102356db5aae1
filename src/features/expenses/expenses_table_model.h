#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "core/reports/report_records.h"

// The rows of one page of the expense history as a table: date, category, vendor,
// description, payment, amount, and an empty action column that the view fills with
// the edit and delete buttons. Headings are given translated by the screen.
class ExpensesTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { date, category, vendor, description, payment, amount, action, columnCount_ };

  explicit ExpensesTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void setRows(QList<ExpenseRow> rows);
  void setHeadings(QStringList headings);
  const QList<ExpenseRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : columnCount_;
  }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<ExpenseRow> rows_;
  QStringList headings_;
};
