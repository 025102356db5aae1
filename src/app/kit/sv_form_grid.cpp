/*
 * Arranges form fields in one or two equal columns, depending on the width at hand. arrange() is
 * the single pass behind both heightForWidth() and setGeometry(), so the height asked for matches
 * the height used. SVFormGrid is the widget that carries this layout and fills it with its
 * children.
 */
#include "app/kit/sv_form_grid.h"

#include <QWidget>

FormGridLayout::FormGridLayout(int minColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), minColumnWidth_(minColumnWidth), gap_(spacing) {
  // arrange() uses the full rectangle it is given and takes no margins off, so they have to be
  // zero.
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns the items still in its list; one removed through takeAt() belongs to the caller.
FormGridLayout::~FormGridLayout() {
  while (!items_.isEmpty()) delete items_.takeFirst();
}

// With a minimum of 300 and a spacing of 16, two columns start at a width of 616; 615 still gives
// one.
int FormGridLayout::columnsFor(int width) const { return width >= 2 * minColumnWidth_ + gap_ ? 2 : 1; }

void FormGridLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FormGridLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

QSize FormGridLayout::sizeHint() const {
  // Wide enough for two columns; the height follows from the width it is given.
  const int width = 2 * minColumnWidth_ + gap_;
  return {width, heightForWidth(width)};
}

QSize FormGridLayout::minimumSize() const {
  int width = 0;
  for (QLayoutItem* item : items_) width = std::max(width, item->minimumSize().width());
  return {width, 0};
}

int FormGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void FormGridLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FormGridLayout::itemHeight(QLayoutItem* item, int width) {
  if (item->hasHeightForWidth()) return item->heightForWidth(width);
  return item->sizeHint().height();
}

// Returns the total height and moves items only when apply is set. Heights of 60, 80 and 50 in two
// columns with a spacing of 16 give 80 + 16 + 50 = 146.
int FormGridLayout::arrange(const QRect& rect, bool apply) const {
  QList<QLayoutItem*> shown;
  for (QLayoutItem* item : items_) {
    // Hidden widgets count as empty and take no cell, so the fields after them move up.
    if (!item->isEmpty()) shown.append(item);
  }
  const int columns = columnsFor(rect.width());
  const int cellWidth = columns == 2 ? (rect.width() - gap_) / 2 : rect.width();
  int y = rect.y();
  for (qsizetype start = 0; start < shown.size(); start += columns) {
    int rowHeight = 0;
    for (int column = 0; column < columns && start + column < shown.size(); ++column) {
      rowHeight = std::max(rowHeight, itemHeight(shown[start + column], cellWidth));
    }
    if (apply) {
      for (int column = 0; column < columns && start + column < shown.size(); ++column) {
        QLayoutItem* item = shown[start + column];
        const int x = rect.x() + column * (cellWidth + gap_);
        item->setGeometry(QRect(x, y, cellWidth, itemHeight(item, cellWidth)));
      }
    }
    y += rowHeight;
    if (start + columns < shown.size()) y += gap_;
  }
  return y - rect.y();
}

SVFormGrid::SVFormGrid(const QList<QWidget*>& children, int minColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent), layout_(new FormGridLayout(minColumnWidth, spacing, this)) {
  for (QWidget* child : children) layout_->addWidget(child);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int SVFormGrid::columnCount() const { return layout_->columnsFor(width()); }
