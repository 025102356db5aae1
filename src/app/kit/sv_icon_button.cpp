/*
 * Shows a single icon on a fixed-size push button and runs the given action on a click. The style
 * draws the button's background and the icon is painted over it.
 */
#include "app/kit/sv_icon_button.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"

SVIconButton::SVIconButton(const QString& icon, std::function<void()> action, const QString& tooltip,
                           QWidget* parent)
    : QPushButton(parent), icon_(icon), action_(std::move(action)) {
  setFixedSize(kSize, kSize);
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  // Decided once, as the action cannot change after construction.
  setEnabled(static_cast<bool>(action_));
  connect(this, &QPushButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void SVIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Text and icon are cleared so that the style draws the bare button and leaves the icon to the
  // call below.
  option.text.clear();
  option.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
  QColor color = PosColors::color(PosColors::icon);
  if (!isEnabled()) color.setAlphaF(0.38);
  MaterialIcon::paint(painter, QRectF(rect()), icon_, kIconSize, color);
}
