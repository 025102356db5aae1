/*
 * One routine walks the items and serves both measuring and placing, so the height promised for a
 * width matches the lines later laid out. The layout owns its items and deletes those still in it
 * when destroyed.
 */
#include "app/toolkit/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// Null for an index out of range is what ends the destructor's loop once the list is empty.
QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->widget() != nullptr && item->widget()->isHidden()) continue;
    QSize size = item->sizeHint();
    // An item wider than the line is cut to the line's width, with at least 1 pixel kept in a very
    // narrow area.
    size.setWidth(std::min(size.width(), std::max(area.width(), 1)));
    // The first item of a line never wraps, which would only leave an empty line. QRect's right()
    // is one less than the true edge, hence the + 1. With width 100, spacing 8 and items 40 wide,
    // the first two start at 0 and 48; the third would span 96 to 136, so it wraps.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + verticalSpacing_;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + horizontalSpacing_;
    lineHeight = std::max(lineHeight, size.height());
  }
  const QMargins margins = contentsMargins();
  // y already includes the top margin, so only the bottom one is added.
  return y + lineHeight - rect.y() + margins.bottom();
}
