/*
 * Draws one sidebar entry by hand and turns a left click on its tile into the action. rowFor() is
 * the common source of the geometry: it splits the tile into icon, label, badge and trailing icon,
 * and the painting, the label's line breaks and the height calculation all rest on it. The options
 * stay as the constructor received them; only the hover and press flags change, and each handler
 * that sets them asks for a repaint.
 */
#include "app/kit/sv_sidebar_item.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"

namespace {

// Empty strip under the tile. margins() takes it off and the height functions add it back, so both
// sides must use the same value.
constexpr int kBelow = 4;
constexpr int kTileHeight = 44;
constexpr int kTrailingSize = 18;
constexpr int kTrailingGap = 6;
constexpr int kBadgeGap = 8;
constexpr int kNominalWidth = 240;

QFont badgeFont() { return posFont(12, QFont::Medium); }

}  // namespace

SVSidebarItem::SVSidebarItem(SVSidebarItemOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  // A collapsed entry paints no label, so the tooltip carries it instead.
  setToolTip(options_.collapsed ? options_.label : QString());
  setAccessibleName(options_.label);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(hasHeightForWidth());
  setSizePolicy(policy);
}

QString SVSidebarItem::badgeTextFor(int count) {
  if (count <= 0) return {};
  if (count > 99) return QStringLiteral("99+");
  return QString::number(count);
}

QString SVSidebarItem::badgeText() const {
  return options_.collapsed ? QString() : badgeTextFor(options_.badgeCount);
}

QMargins SVSidebarItem::margins() const {
  // Tested before the collapsed state, so a collapsed sub-item keeps this indent.
  if (options_.subItem) return {28, 0, 8, kBelow};
  const int side = options_.collapsed ? 4 : 8;
  return {side, 0, side, kBelow};
}

QMargins SVSidebarItem::padding() const {
  if (options_.collapsed) return {};
  return {12, 8, 12, 8};
}

int SVSidebarItem::iconSize() const { return options_.subItem ? 16 : 20; }

int SVSidebarItem::lineHeight() const {
  return options_.subItem ? posLineHeight(PosTextStyle::bodySmall) : posLineHeight(PosTextStyle::bodyMedium);
}

QFont SVSidebarItem::labelFont() const {
  return posFont(options_.subItem ? 13 : 14, options_.selected ? QFont::Medium : QFont::Normal);
}

QRect SVSidebarItem::tileRect() const { return rect().marginsRemoved(margins()); }

// Fills the row from both ends: the icon on the left, the trailing icon and then the badge from
// the right, and the label gets what remains. Parts that are not shown keep a null rectangle,
// which paintEvent() tests. In a plain entry 240 wide, the padded area runs from 20 to 219, so the
// label starts at 20 + 20 + 12 = 52 and is 220 - 52 = 168 wide.
SVSidebarItem::Row SVSidebarItem::rowFor(const QRect& tile) const {
  Row row;
  const QRect inner = tile.marginsRemoved(padding());
  const int size = iconSize();
  if (options_.collapsed) {
    // QRect::center() rounds down for even sizes, hence the + 1: a tile 44 high from 0 has its
    // centre at 21, and 21 - 10 + 1 = 12 leaves 12 above and below an icon of 20.
    row.icon = QRect(tile.center().x() - size / 2 + 1, tile.center().y() - size / 2 + 1, size, size);
    return row;
  }
  row.icon = QRect(inner.left(), inner.center().y() - size / 2 + 1, size, size);
  // The edge just past the last pixel, since QRect::right() is left + width - 1.
  int right = inner.right() + 1;
  if (!options_.trailingIcon.isEmpty()) {
    row.trailing = QRect(right - kTrailingSize, inner.center().y() - kTrailingSize / 2 + 1, kTrailingSize,
                         kTrailingSize);
    right = row.trailing.left() - kTrailingGap;
  }
  const QString badge = badgeText();
  if (!badge.isEmpty()) {
    const QFontMetrics metrics(badgeFont());
    // The text gets 6 on either side, and a single digit still gets a pill at least 20 wide, a
    // little wider than its height of 18.
    const int width = std::max(20, metrics.horizontalAdvance(badge) + 12);
    const int height = std::max(18, 12 + 4);
    row.badge = QRect(right - width, inner.center().y() - height / 2 + 1, width, height);
    right = row.badge.left() - kBadgeGap;
  }
  const int left = row.icon.right() + 1 + (options_.subItem ? 8 : 12);
  // On a very narrow tile the right edge can pass the left one; the width then stops at 0.
  row.label = QRect(left, inner.top(), std::max(0, right - left), inner.height());
  return row;
}

QStringList SVSidebarItem::labelLines() const {
  if (options_.collapsed) return {};
  return ElidedLabel::layoutLines(options_.label, labelFont(), rowFor(tileRect()).label.width(),
                                  options_.subItem ? 2 : 1);
}

QRect SVSidebarItem::badgeRect() const { return rowFor(tileRect()).badge; }

// Height of the tile without the strip under it. Only an expanded sub-item can outgrow the fixed
// 44: with a line height of 18, for example, one line needs 16 + 18 = 34 and stays at 44, while
// two lines need 16 + 36 = 52.
int SVSidebarItem::tileHeightFor(int width) const {
  if (!options_.subItem || options_.collapsed) return kTileHeight;
  // A sub-item grows to two lines before its label is cut.
  const QMargins outer = margins();
  // The height of this trial tile does not matter, because the label's width depends on the tile's
  // width alone.
  const QRect tile(0, 0, width - outer.left() - outer.right(), kTileHeight);
  const auto lines =
      ElidedLabel::layoutLines(options_.label, labelFont(), rowFor(tile).label.width(), 2).size();
  const QMargins inner = padding();
  return std::max(kTileHeight, inner.top() + inner.bottom() +
                                   static_cast<int>(std::max<qsizetype>(1, lines)) * lineHeight());
}

int SVSidebarItem::heightForWidth(int width) const { return tileHeightFor(width) + kBelow; }

QSize SVSidebarItem::sizeHint() const {
  // 52 wide: a square tile of 44 with 4 on each side. For a collapsed sub-item, 52 - 28 - 8 leaves
  // 16, exactly its icon.
  if (options_.collapsed) return {kTileHeight + 8, kTileHeight + kBelow};
  return {kNominalWidth, heightForWidth(kNominalWidth)};
}

QSize SVSidebarItem::minimumSizeHint() const {
  const QMargins outer = margins();
  return {outer.left() + outer.right() + iconSize(), kTileHeight + kBelow};
}

void SVSidebarItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect tile = tileRect();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(tile), 8, 8);
  if (options_.selected) {
    painter.fillPath(
        shape, PosColors::color(options_.subItem ? PosColors::paleSelection : PosColors::primaryContainer));
  }
  // The wash goes over the selection fill, so a selected entry reacts too; a press outranks a
  // hover.
  if (pressed_ || hovered_) {
    QColor wash = PosColors::color(PosColors::primary);
    wash.setAlphaF(pressed_ ? 0.10 : 0.04);
    painter.fillPath(shape, wash);
  }

  const Row row = rowFor(tile);
  const QColor iconColor = PosColors::color(options_.selected ? PosColors::primary : PosColors::icon);
  MaterialIcon::paint(painter, row.icon, options_.icon, iconSize(), iconColor);
  if (options_.collapsed) return;

  painter.setFont(labelFont());
  painter.setPen(PosColors::color(options_.selected ? PosColors::primary : PosColors::text));
  const QStringList lines = labelLines();
  const int step = lineHeight();
  // Centres the block of lines in the label's height, whether there is one line or two.
  int y = row.label.top() + (row.label.height() - static_cast<int>(lines.size()) * step) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(row.label.left(), y, row.label.width(), step), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
    y += step;
  }

  if (!row.badge.isNull()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(PosColors::color(options_.selected ? PosColors::surface : PosColors::error));
    painter.drawRoundedRect(QRectF(row.badge), row.badge.height() / 2.0, row.badge.height() / 2.0);
    painter.setFont(badgeFont());
    painter.setPen(PosColors::color(options_.selected ? PosColors::primary : PosColors::surface));
    painter.drawText(row.badge, Qt::AlignCenter, badgeText());
  }
  if (!row.trailing.isNull())
    MaterialIcon::paint(painter, row.trailing, options_.trailingIcon, kTrailingSize, iconColor);
}

void SVSidebarItem::mousePressEvent(QMouseEvent* event) {
  // A press in the margins around the tile is left to the base class and never sets pressed_.
  if (event->button() != Qt::LeftButton || !tileRect().contains(event->position().toPoint())) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  update();
}

void SVSidebarItem::mouseReleaseEvent(QMouseEvent* event) {
  // Read before it is cleared: it tells whether this release ends a press that began on the tile.
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (event->button() != Qt::LeftButton || !wasPressed) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // Sliding off the tile before the release cancels the click. The action runs last, after the
  // pressed look is cleared.
  if (tileRect().contains(event->position().toPoint()) && options_.action) options_.action();
}

void SVSidebarItem::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void SVSidebarItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  // Dropping the press as well means that a later release starts no action.
  pressed_ = false;
  update();
  QWidget::leaveEvent(event);
}
