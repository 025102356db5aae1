#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>

#include <functional>

#include "core/business/business_template.h"
#include "core/offline/local_records.h"
#include "core/offline/stock_list_item.h"
#include "features/stock/stock_rules.h"

class QLabel;
class QTableView;
class QToolButton;
class QVBoxLayout;

// What a row's action runs: the action and the row.
using StockActionHandler = std::function<void(StockAction, const StockListItem&)>;

// One page of stock rows as the wide table shows them.
class StockTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { product, category, templateSummary, stock, minimum, sell, status, actions, columnCount_ };

  explicit StockTableModel(BusinessTemplate businessTemplate, QObject* parent = nullptr);

  void setRows(QList<StockListItem> rows);
  const QList<StockListItem>& rows() const { return rows_; }
  // Column titles are translated through this (the screen's language).
  void setTranslate(std::function<QString(const QString&)> translate);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  BusinessTemplate template_;
  QList<StockListItem> rows_;
  std::function<QString(const QString&)> translate_;
};

// The rounded status label of one row.
QLabel* makeStockStatusChip(const StockListItem& item, QWidget* parent);
// The popup button of a row's four actions; compact shows the icon alone.
QToolButton* makeStockActionMenu(const StockListItem& item, bool compact, const StockActionHandler& onAction,
                                 QWidget* parent);

// The page as a table (wide) or tiles (narrow), switched at 820 pixels.
class StockListView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 820;
  // Rows whose cells are filled in one step; the rest follow in later steps.
  static constexpr int kRowsFilledAtOnce = 15;

  StockListView(BusinessTemplate businessTemplate, StockActionHandler onAction, QWidget* parent = nullptr);

  void setRows(const QList<StockListItem>& rows);
  bool showsTable() const;
  QTableView* table() const { return table_; }
  QWidget* tiles() const { return tiles_; }
  StockTableModel* model() const { return model_; }
  void relabel();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void layoutForWidth();
  // Draws the model's rows again: the table's cells or the tiles.
  void refill();
  void fillTable();
  void fillTiles();

  BusinessTemplate template_;
  StockActionHandler onAction_;
  StockTableModel* model_;
  QTableView* table_;
  QWidget* tilesScroll_;
  QWidget* tiles_;
  QVBoxLayout* tilesLayout_;
  bool tilesFilled_ = false;
};

// Shown when no row passes: the column headings and an invitation to add a product.
QWidget* makeStockEmptyPanel(const std::function<void()>& onAddProduct, QWidget* parent);

// The service template's read-only catalogue.
QWidget* makeServiceCatalogCard(const QList<LocalServiceItem>& services, QWidget* parent);
