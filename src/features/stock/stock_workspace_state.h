#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

#include "core/offline/local_records.h"
#include "core/offline/stock_list_item.h"
#include "features/stock/stock_catalog.h"

enum class StockTab { all, low };
enum class StockSort { name, stockAsc, price };

// The stock screen's state and rules without widgets: the loaded catalogue, the
// filters, sort and page, and every text the toolbar and pager show.
class StockWorkspaceState {
 public:
  static constexpr int kPageSize = 50;

  StockWorkspaceState();

  // ---- loaded data ----
  // Gives back the catalogue it replaced.
  std::shared_ptr<StockCatalog> setCatalog(std::shared_ptr<StockCatalog> catalog);
  // The first rows by name, shown while the whole list is still being read; a page
  // shorter than kPageSize is the whole list.
  std::shared_ptr<StockCatalog> setFirstPage(QList<StockListItem> rows);
  // True while only the first page is held: the counts, the pager and the filters'
  // results wait for the whole list.
  bool wholeListPending() const { return wholeListPending_; }
  const StockCatalog& catalog() const { return *catalog_; }
  // One product's stock changed (an adjustment): the counts, and the order or the low
  // tab where they depend on it; the search is not run again.
  void setStock(const QString& productId, double currentStock);
  QList<LocalServiceItem> services;
  bool loading = true;
  std::optional<QString> errorText;
  bool filterPanelOpen = false;
  bool fileOperationRunning = false;

  // ---- filters: each change returns to page 1 ----
  void setSearchText(const QString& text);
  void setTab(StockTab tab);
  void setCategory(const QString& category);
  void setSort(StockSort sort);
  const QString& searchText() const { return searchText_; }
  StockTab tab() const { return tab_; }
  const QString& category() const { return category_; }
  StockSort sort() const { return sort_; }

  // ---- what passes and the page ----
  // Rows of the catalogue that pass the filters, in the chosen order.
  const QVector<qsizetype>& filteredRows() const { return filtered_; }
  qsizetype filteredCount() const { return filtered_.size(); }
  int pageCount() const;
  int heldPage() const { return page_; }
  int shownPage() const;
  QList<StockListItem> pagedItems() const;
  // The held page moves, not the shown one.
  void previousPage() { --page_; }
  void nextPage() { ++page_; }
  bool hasPreviousPage() const { return shownPage() > 1; }
  bool hasNextPage() const { return shownPage() < pageCount(); }

  // ---- texts (English; the screen translates each as a whole) ----
  qsizetype productCount() const { return catalog_->items.size(); }
  qsizetype lowCount() const { return catalog_->lowCount; }
  qsizetype outCount() const { return catalog_->outCount; }
  // "50 shown / 51"
  QString shownText() const;
  int activeFilterCount() const;
  // "Filters" or "Filters (3)"
  QString filtersButtonText() const;
  // "51 products - Page 2 of 2"
  QString pagerText() const;
  // "Low stock 4"
  QString lowStockChoiceText() const;

 private:
  // Category and search, then tab and sort over what they kept.
  void refilter();
  void applyTabAndSort();

  std::shared_ptr<StockCatalog> catalog_;
  bool wholeListPending_ = false;
  QVector<qsizetype> matched_;
  QString searchText_;
  StockTab tab_ = StockTab::all;
  QString category_;
  StockSort sort_ = StockSort::name;
  int page_ = 1;
  QVector<qsizetype> filtered_;
};
