/*
 * Paints the whole start-up screen by hand from two animations that the constructor starts and
 * that ask for a repaint at each new value. One runs once and gives the opacity of the mark and
 * the texts; the other loops without end and moves the bar. While setUpgradeProgress() holds a
 * share, the bar shows that share instead and a line of text stands under it.
 */
#include "app/root/app_loading_screen.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "app/kit/material_icon.h"

namespace {

const QColor kBackground(0xF8, 0xFA, 0xFC);
const QColor kPrimary(0x25, 0x63, 0xEB);
const QColor kTitle(0x0F, 0x17, 0x2A);
const QColor kSubtitle(0x33, 0x41, 0x55);
const QColor kTrack(0xDB, 0xEA, 0xFE);

constexpr int kMaxColumnWidth = 360;
constexpr int kPadding = 24;
constexpr int kMarkSize = 80;
constexpr int kInnerMarkSize = 52;
constexpr int kBarWidth = 180;
constexpr int kBarHeight = 3;
// One sweep of the indeterminate bar.
constexpr int kSweepMilliseconds = 1400;

QFont titleFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(26);
  font.setWeight(QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  return font;
}

QFont subtitleFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  return font;
}

// The mark's soft shadow: the primary colour at 12 %, 14 below the circle, blurred over 30.
void paintShadow(QPainter& painter, const QRectF& circle) {
  // A radial gradient stands in for the blur. For the mark of 80 the radius is 40 + 30 = 70: the
  // colour keeps its full strength up to 40 / 70, about 0.57 of the way, then fades to nothing at
  // the rim.
  const QPointF centre = circle.center() + QPointF(0, 14);
  const qreal radius = circle.width() / 2 + 30;
  QRadialGradient gradient(centre, radius);
  QColor strong = kPrimary;
  strong.setAlphaF(0.12);
  QColor none = kPrimary;
  none.setAlphaF(0);
  gradient.setColorAt(0, strong);
  gradient.setColorAt(circle.width() / 2 / radius, strong);
  gradient.setColorAt(1, none);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, radius, radius);
}

}  // namespace

AppLoadingScreen::AppLoadingScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appLoadingScreen"));
  setAutoFillBackground(false);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  fade_.setDuration(fadeMilliseconds);
  fade_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  fade_.start();
  progress_.setStartValue(0.0);
  progress_.setEndValue(1.0);
  progress_.setDuration(kSweepMilliseconds);
  // -1 repeats the sweep until the animation is stopped.
  progress_.setLoopCount(-1);
  connect(&progress_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  progress_.start();
}

void AppLoadingScreen::finishFadeIn() {
  // Moved to the end before stopping, because stop() alone would freeze the fade at the opacity it
  // had reached.
  fade_.setCurrentTime(fade_.duration());
  fade_.stop();
  update();
}

qreal AppLoadingScreen::fadeOpacity() const {
  // A finished fade reports exactly 1; before that, the value comes from the easing curve.
  return fade_.state() == QAbstractAnimation::Stopped && fade_.currentTime() >= fade_.duration()
             ? 1.0
             : fade_.currentValue().toReal();
}

void AppLoadingScreen::setUpgradeProgress(std::optional<qreal> share) {
  // Clamped before the comparison, so 1.2 after 1.0 counts as no change and causes no repaint.
  if (share) share = std::clamp<qreal>(*share, 0.0, 1.0);
  if (share == upgradeProgress_) return;
  upgradeProgress_ = share;
  update();
}

QString AppLoadingScreen::upgradeText() const {
  if (!upgradeProgress_) return {};
  // Rounded down, so a share of 0.999 still reads 99 and 100 appears only when the work is
  // complete.
  return QStringLiteral("Updating your data for this version: %1 %")
      .arg(static_cast<int>(std::floor(*upgradeProgress_ * 100)));
}

void AppLoadingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Filled before the opacity is set, so the background does not fade with the rest.
  painter.fillRect(rect(), kBackground);

  // At a width of 800 this is 360 - 48 = 312; below 48 it stays at 0 instead of turning negative.
  const int columnWidth = std::max(0, std::min(kMaxColumnWidth, width()) - 2 * kPadding);
  const QFont title = titleFont(font());
  const QFont subtitle = subtitleFont(font());
  const QFontMetrics titleMetrics(title);
  const QFontMetrics subtitleMetrics(subtitle);
  const QString subtitleText = QStringLiteral("Starting your billing counter");
  // Measured with the same width and flags as the drawing below, so the height fits the wrapped
  // text. The 1000 is only room to wrap in.
  const QRect subtitleBounds = subtitleMetrics.boundingRect(
      QRect(0, 0, columnWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, subtitleText);
  // The sum must match the steps y takes below, or the column is no longer centred. The upgrade
  // line under the bar is left out, so nothing moves when that line appears.
  const int contentHeight =
      kMarkSize + 24 + titleMetrics.height() + 4 + subtitleBounds.height() + 32 + kBarHeight;
  const qreal centreX = width() / 2.0;
  qreal y = (height() - contentHeight) / 2.0;

  painter.setOpacity(fadeOpacity());
  const QRectF mark(centreX - kMarkSize / 2.0, y, kMarkSize, kMarkSize);
  paintShadow(painter, mark);
  // paintShadow() leaves the painter without a pen, which is why this circle gets no outline.
  painter.setBrush(Qt::white);
  painter.drawEllipse(mark);
  const QRectF inner(mark.center() - QPointF(kInnerMarkSize / 2.0, kInnerMarkSize / 2.0),
                     QSizeF(kInnerMarkSize, kInnerMarkSize));
  painter.setBrush(kPrimary);
  painter.drawEllipse(inner);
  MaterialIcon::paint(painter, inner, QStringLiteral("receipt"), 26, Qt::white);
  y += kMarkSize + 24;

  painter.setFont(title);
  painter.setPen(kTitle);
  painter.drawText(QRectF(centreX - columnWidth / 2.0, y, columnWidth, titleMetrics.height()),
                   Qt::AlignCenter, QStringLiteral("Storvella"));
  y += titleMetrics.height() + 4;

  painter.setFont(subtitle);
  painter.setPen(kSubtitle);
  painter.drawText(QRectF(centreX - columnWidth / 2.0, y, columnWidth, subtitleBounds.height()),
                   Qt::AlignHCenter | Qt::TextWordWrap, subtitleText);
  y += subtitleBounds.height() + 32;

  // The bar does not fade: it shows from the first frame that work is going on.
  painter.setOpacity(1.0);
  const QRectF track(centreX - kBarWidth / 2.0, y, kBarWidth, kBarHeight);
  QPainterPath clip;
  clip.addRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
  // The clip rounds the track's ends and hides the part of the moving segment that lies outside
  // it.
  painter.setClipPath(clip);
  painter.fillRect(track, kTrack);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kPrimary);
  if (upgradeProgress_) {
    painter.drawRect(QRectF(track.left(), y, kBarWidth * *upgradeProgress_, kBarHeight));
    // The text lies below the track, so it would be cut away if the clip stayed on.
    painter.setClipping(false);
    painter.setFont(subtitle);
    painter.setPen(kSubtitle);
    painter.drawText(
        QRectF(centreX - columnWidth / 2.0, y + kBarHeight + 12, columnWidth, subtitleBounds.height()),
        Qt::AlignHCenter | Qt::TextWordWrap, upgradeText());
    return;
  }
  // A segment of 40 % of the track sweeps from beyond its left end to beyond its right.
  const qreal phase = progress_.currentValue().toReal();
  // The segment is 180 * 0.4 = 72 wide. Its left edge goes from 72 before the track at phase 0 to
  // 180 past the track's start at phase 1, so it is out of sight at both ends and the jump back is
  // not seen.
  const qreal segment = kBarWidth * 0.4;
  const qreal left = track.left() - segment + phase * (kBarWidth + segment);
  painter.drawRoundedRect(QRectF(left, y, segment, kBarHeight), kBarHeight / 2.0, kBarHeight / 2.0);
}
