/*
 * Derives the rows the stock list shows in two stages, both held as row indexes into the catalogue
 * rather than as copies of products. Category and search narrow the catalogue to matched_, then
 * tab and sort turn that into filtered_, from which the page and pager text are computed on
 * demand. A change of tab or sort therefore reruns just the second stage. The indexes mean nothing
 * in another catalogue, so replacing it has to rerun both.
 */
#include "features/stock/stock_workspace_state.h"

#include <algorithm>
#include <utility>

#include "features/stock/stock_rules.h"

// catalog_ is never null: it starts as an empty catalogue, and setCatalog puts an empty one in
// place of null.
StockWorkspaceState::StockWorkspaceState() : catalog_(StockCatalog::build({})) {}

std::shared_ptr<StockCatalog> StockWorkspaceState::setCatalog(std::shared_ptr<StockCatalog> catalog) {
  std::shared_ptr<StockCatalog> replaced =
      std::exchange(catalog_, catalog ? std::move(catalog) : StockCatalog::build({}));
  wholeListPending_ = false;
  refilter();
  return replaced;
}

std::shared_ptr<StockCatalog> StockWorkspaceState::setFirstPage(QList<StockListItem> rows) {
  const bool whole = rows.size() < kPageSize;
  std::shared_ptr<StockCatalog> replaced = setCatalog(StockCatalog::build(std::move(rows)));
  // Has to follow setCatalog, which clears the flag. With kPageSize at 50, 50 rows leave it true
  // and 49 count as the whole list.
  wholeListPending_ = !whole;
  return replaced;
}

void StockWorkspaceState::setStock(const QString& productId, double currentStock) {
  if (!catalog_->setStock(productId, currentStock)) return;
  // Only the low tab and the stock sort read the stock here, so any other choice keeps its rows
  // and order.
  if (tab_ == StockTab::low || sort_ == StockSort::stockAsc) applyTabAndSort();
}

void StockWorkspaceState::setSearchText(const QString& text) {
  searchText_ = text;
  page_ = 1;
  refilter();
}

void StockWorkspaceState::setTab(StockTab tab) {
  tab_ = tab;
  page_ = 1;
  applyTabAndSort();
}

void StockWorkspaceState::setCategory(const QString& category) {
  category_ = category;
  page_ = 1;
  refilter();
}

void StockWorkspaceState::setSort(StockSort sort) {
  sort_ = sort;
  page_ = 1;
  applyTabAndSort();
}

void StockWorkspaceState::refilter() {
  const QList<StockListItem>& items = catalog_->items;
  const QString query = searchText_.trimmed().toLower();
  matched_.clear();
  matched_.reserve(items.size());
  for (qsizetype row = 0; row < items.size(); ++row) {
    if (!category_.isEmpty() && items.at(row).category != category_) continue;
    if (!query.isEmpty() && !catalog_->searchTexts.at(row).contains(query)) continue;
    matched_.append(row);
  }
  applyTabAndSort();
}

void StockWorkspaceState::applyTabAndSort() {
  const QList<StockListItem>& items = catalog_->items;
  if (tab_ == StockTab::low) {
    filtered_.clear();
    for (const qsizetype row : matched_) {
      if (stock_rules::isLow(items.at(row))) filtered_.append(row);
    }
  } else {
    // The indexes in matched_ ascend, so copying them afresh brings back name order after another
    // sort.
    filtered_ = matched_;
  }
  // The catalogue is already in name order; the other two sorts have no second key.
  if (sort_ == StockSort::stockAsc) {
    std::sort(filtered_.begin(), filtered_.end(),
              [&](qsizetype a, qsizetype b) { return items.at(a).currentStock < items.at(b).currentStock; });
  } else if (sort_ == StockSort::price) {
    std::sort(filtered_.begin(), filtered_.end(),
              [&](qsizetype a, qsizetype b) { return items.at(a).salePrice > items.at(b).salePrice; });
  }
}

int StockWorkspaceState::pageCount() const {
  if (filtered_.isEmpty()) return 1;
  // 51 rows give 50 / 50 + 1 = 2 pages; 50 rows give 49 / 50 + 1 = 1.
  return static_cast<int>((filtered_.size() - 1) / kPageSize) + 1;
}

// page_ may lie past the end, for instance when a new catalogue is shorter, so readers go through
// this clamp.
int StockWorkspaceState::shownPage() const { return std::clamp(page_, 1, pageCount()); }

QList<StockListItem> StockWorkspaceState::pagedItems() const {
  QList<StockListItem> page;
  const qsizetype start = static_cast<qsizetype>(shownPage() - 1) * kPageSize;
  // Page 2 of 51 rows runs from 50 to min(100, 51), which is one row.
  const qsizetype end = std::min<qsizetype>(start + kPageSize, filtered_.size());
  for (qsizetype index = start; index < end; ++index) page.append(catalog_->items.at(filtered_.at(index)));
  return page;
}

QString StockWorkspaceState::shownText() const {
  return QString::number(pagedItems().size()) + QStringLiteral(" shown / ") +
         QString::number(filteredCount());
}

int StockWorkspaceState::activeFilterCount() const {
  // The search text is not counted. Low tab, a category and the price sort together give 3.
  return (tab_ == StockTab::low ? 1 : 0) + (category_.isEmpty() ? 0 : 1) + (sort_ != StockSort::name ? 1 : 0);
}

QString StockWorkspaceState::filtersButtonText() const {
  const int count = activeFilterCount();
  return count == 0 ? QStringLiteral("Filters") : QStringLiteral("Filters (%1)").arg(count);
}

QString StockWorkspaceState::pagerText() const {
  return QStringLiteral("%1 products - Page %2 of %3").arg(filteredCount()).arg(shownPage()).arg(pageCount());
}

QString StockWorkspaceState::lowStockChoiceText() const {
  return QStringLiteral("Low stock %1").arg(lowCount());
}
