/*
 * Lays out equally wide tiles in a row over a rounded bar with a soft shadow. The bar paints just
 * the background; each tile paints its own icon, label and marks and handles its own clicks. The
 * layout margins and barRect() use the same constants, which keeps the tiles exactly over the bar.
 * A tile works on its own copy of the item, fixed when it is built, so a new selection needs new
 * tiles.
 */
#include "app/kit/sv_bottom_navigation.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"

namespace {

constexpr int kIconSize = 22;
constexpr int kLabelSize = 12;
constexpr int kCorner = 16;
// Room outside the bar: the safe-area margins and the shadow below.
constexpr QMargins kOuter{12, 0, 12, 8};
constexpr QMargins kShadowRoom{0, 1, 0, 4};

QFont labelFont() { return posFont(kLabelSize, QFont::Medium); }

}  // namespace

SVBottomNavigationTile::SVBottomNavigationTile(SVBottomNavigationItem item, QWidget* parent)
    : QWidget(parent), item_(std::move(item)) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(item_.label);
  // With the size hint ignored across, a long label cannot claim more room, and the row's equal
  // stretch gives all tiles the same width.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
}

QRect SVBottomNavigationTile::selectionBarRect() const {
  if (!item_.selected) return {};
  return {(width() - 32) / 2, height() - 4 - 2, 32, 2};
}

QRect SVBottomNavigationTile::dotRect() const {
  if (!item_.highlighted) return {};
  // An 8 px dot whose right side stays 18 from the tile's right edge: in a tile 90 wide it starts
  // at x 64.
  return {width() - 18 - 8, 8, 8, 8};
}

QString SVBottomNavigationTile::shownLabel() const {
  // The 8 are the margins of 4 on both sides that paintEvent() leaves around the label. A tile
  // narrower than that gets a width of 0, not a negative one.
  return QFontMetrics(labelFont()).elidedText(item_.label, Qt::ElideRight, std::max(0, width() - 8));
}

void SVBottomNavigationTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (pressed_) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCorner, kCorner);
    QColor wash = PosColors::color(PosColors::bottomNavigationSelected);
    wash.setAlphaF(0.10);
    painter.fillPath(shape, wash);
  }
  const QColor color =
      PosColors::color(item_.selected ? PosColors::bottomNavigationSelected : PosColors::icon);
  // 12 * 1.2 = 14.4 rounds up to 15, so icon, gap and label take 22 + 4 + 15 = 41. In a tile 60
  // high they start at 9 and end at 50, clear of the selection line at 54.
  const int labelHeight = static_cast<int>(std::ceil(kLabelSize * 1.2));
  const int contentHeight = kIconSize + 4 + labelHeight;
  const int top = (height() - contentHeight) / 2;
  MaterialIcon::paint(painter, QRectF(0, top, width(), kIconSize), item_.icon, kIconSize, color);
  painter.setFont(labelFont());
  painter.setPen(color);
  painter.drawText(QRect(4, top + kIconSize + 4, width() - 8, labelHeight), Qt::AlignCenter, shownLabel());
  if (item_.selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(PosColors::color(PosColors::bottomNavigationSelected));
    painter.drawRoundedRect(QRectF(selectionBarRect()), 1, 1);
  }
  // Drawn last, so the dot lies over the icon; its outline in the surface colour sets the two
  // apart.
  if (item_.highlighted) {
    painter.setPen(QPen(PosColors::color(PosColors::surface), 1.2));
    painter.setBrush(PosColors::color(PosColors::error));
    painter.drawEllipse(QRectF(dotRect()));
  }
}

void SVBottomNavigationTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void SVBottomNavigationTile::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (event->button() != Qt::LeftButton || !wasPressed) return QWidget::mouseReleaseEvent(event);
  // Letting go outside the tile cancels the tap. The action runs last, when the pressed state is
  // already cleared.
  if (rect().contains(event->position().toPoint()) && item_.action) item_.action();
}

SVBottomNavigation::SVBottomNavigation(const QList<SVBottomNavigationItem>& items, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kOuter + kShadowRoom);
  row->setSpacing(0);
  for (const SVBottomNavigationItem& item : items) {
    auto* tile = new SVBottomNavigationTile(item, this);
    // Numbered from 0, because the size is read before the tile is appended.
    tile->setObjectName(QStringLiteral("svBottomNavigationTile%1").arg(tiles_.size()));
    tiles_.append(tile);
    row->addWidget(tile, 1);
  }
  // 60 for the bar, 8 for the outer margins and 5 for the shadow make 73.
  setFixedHeight(kBarHeight + kOuter.top() + kOuter.bottom() + kShadowRoom.top() + kShadowRoom.bottom());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRect SVBottomNavigation::barRect() const { return rect().marginsRemoved(kOuter + kShadowRoom); }

void SVBottomNavigation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inward puts the 1 px border on pixel centres, so its straight sides stay sharp.
  const QRectF bar = QRectF(barRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // One soft shadow 1 down with a blur of 4, drawn as widening rings.
  const QColor shadow = PosColors::color(PosColors::bottomNavigationShadow);
  // From the widest and faintest ring to the narrowest: spread 4 has a quarter of the shadow's
  // alpha, spread 1 all of it. The overlap darkens towards the bar. The widest grows by 3 and sits
  // 1 lower, hence the 4 kept free below.
  for (int spread = 4; spread >= 1; --spread) {
    QColor ring = shadow;
    ring.setAlphaF(shadow.alphaF() * (5 - spread) / 4.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    painter.drawRoundedRect(bar.translated(0, 1).adjusted(-spread + 1, -spread + 1, spread - 1, spread - 1),
                            kCorner + spread - 1, kCorner + spread - 1);
  }
  painter.setPen(QPen(PosColors::color(PosColors::border), 1));
  painter.setBrush(PosColors::color(PosColors::surface));
  painter.drawRoundedRect(bar, kCorner, kCorner);
}
