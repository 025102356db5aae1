/*
 * A push button that lets the style draw its box and paints its own label, with an icon or a
 * turning ring before it. Setters change the options and call updateState() where these affect
 * whether the button is enabled, its size policy or its spin timer. sizeHint() and content() use
 * the same padding and leading width, so a button at its hinted width shows its whole label. A
 * click reaches the action only if there is one and the button is not loading.
 */
#include "app/kit/sv_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <cmath>

#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/progress_ring.h"

namespace {

constexpr int kLeadingSize = 18;
constexpr int kLeadingGap = 8;

QFont labelFont() { return posFont(14, QFont::Medium); }

// Whole pixels that hold the text: the integer advance is rounded and would cut it.
int textWidth(const QString& text) {
  // An advance of 40.2 becomes 41, and the extra pixel makes 42.
  return static_cast<int>(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text))) + 1;
}

}  // namespace

SVButton::SVButton(const QString& label, std::function<void()> action, SVButtonOptions options,
                   QWidget* parent)
    : QPushButton(parent), label_(label), action_(std::move(action)), options_(std::move(options)) {
  setFont(labelFont());
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label);
  spinTimer_ = new QTimer(this);
  spinTimer_->setInterval(40);
  connect(spinTimer_, &QTimer::timeout, this, [this] {
    // 18 degrees every 40 ms make a full turn in 20 steps, or 800 ms. The remainder keeps the
    // angle between 0 and 342.
    spinAngle_ = (spinAngle_ + 18) % 360;
    update();
  });
  connect(this, &QPushButton::clicked, this, [this] {
    if (action_ && !options_.loading) action_();
  });
  updateState();
}

void SVButton::setLoading(bool loading) {
  if (options_.loading == loading) return;
  options_.loading = loading;
  updateState();
}

// The label affects neither the enabled state nor the timer, so updateState() is not needed; the
// layout still has to ask for the new size hint.
void SVButton::setLabel(const QString& label) {
  label_ = label;
  setAccessibleName(label);
  updateGeometry();
  update();
}

void SVButton::setVariant(SVButtonVariant variant) {
  if (options_.variant == variant) return;
  options_.variant = variant;
  // The theme's rules select on the variant: polish again so they follow.
  style()->unpolish(this);
  style()->polish(this);
  updateState();
  update();
}

QString SVButton::variantName() const {
  switch (options_.variant) {
    case SVButtonVariant::primary: return QStringLiteral("primary");
    case SVButtonVariant::secondary: return QStringLiteral("secondary");
    case SVButtonVariant::ghost: return QStringLiteral("ghost");
    case SVButtonVariant::danger: return QStringLiteral("danger");
  }
  return QStringLiteral("primary");
}

// Brings the enabled state, the size policy and the timer in line with the options. Call it after
// changing one of them.
void SVButton::updateState() {
  // The action is withheld while loading, which disables the button like a missing one.
  setEnabled(action_ && !options_.loading);
  // Maximum keeps the button from growing past its hint but lets it shrink to minimumSizeHint(),
  // where the label is cut with an ellipsis.
  setSizePolicy(options_.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
  // The timer runs only while the ring can be seen. If loading is set on a hidden button,
  // showEvent() starts it.
  if (options_.loading && isVisible()) {
    spinTimer_->start();
  } else {
    spinTimer_->stop();
  }
  updateGeometry();
  update();
}

int SVButton::horizontalPadding() const { return options_.variant == SVButtonVariant::ghost ? 12 : 16; }

int SVButton::minimumHeight() const {
  const bool outlined =
      options_.variant == SVButtonVariant::secondary || options_.variant == SVButtonVariant::danger;
  return outlined ? 44 : 40;
}

// The label is painted by hand, so the stylesheet's text colours do not reach it. These cases
// repeat them and must be changed along with the rules in the theme.
QColor SVButton::foreground() const {
  if (!isEnabled()) {
    QColor disabled = PosColors::color(PosColors::text);
    disabled.setAlphaF(0.38);
    return disabled;
  }
  switch (options_.variant) {
    case SVButtonVariant::primary: return PosColors::color(PosColors::surface);
    case SVButtonVariant::ghost: return PosColors::color(PosColors::primary);
    case SVButtonVariant::secondary: return PosColors::color(PosColors::text);
    case SVButtonVariant::danger: return PosColors::color(PosColors::error);
  }
  return PosColors::color(PosColors::text);
}

// Places the leading mark and the label as one centred row; while loading, the ring takes the
// icon's place. Example: a primary button 120 wide with an icon and a label of 40 has 120 - 32 -
// 26 = 62 available. The row is 66 wide and starts at 27, and the label at 53.
SVButton::Content SVButton::content() const {
  Content result;
  if (options_.loading) {
    result.leading = Leading::ring;
  } else if (!options_.icon.isEmpty()) {
    result.leading = Leading::icon;
  }
  const int leadingWidth = result.leading == Leading::none ? 0 : kLeadingSize + kLeadingGap;
  const QFontMetrics metrics(labelFont());
  const int available = std::max(0, width() - 2 * horizontalPadding() - leadingWidth);
  result.shownLabel = metrics.elidedText(label_, Qt::ElideRight, available);
  // textWidth() rounds up and adds a pixel, so a label that just fits could otherwise run into the
  // padding.
  const int labelWidth = std::min(available, textWidth(result.shownLabel));
  const int rowWidth = leadingWidth + labelWidth;
  int x = (width() - rowWidth) / 2;
  if (result.leading != Leading::none) {
    result.leadingRect = QRect(x, (height() - kLeadingSize) / 2, kLeadingSize, kLeadingSize);
    x += leadingWidth;
  }
  result.labelRect = QRect(x, 0, labelWidth, height());
  return result;
}

QSize SVButton::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  const bool leads = options_.loading || !options_.icon.isEmpty();
  const int contentWidth = textWidth(label_) + (leads ? kLeadingSize + kLeadingGap : 0);
  // A primary button with an icon and a label of 40 asks for 32 + 26 + 40 = 98. A tall font can
  // raise the height above the variant's minimum, as it keeps 16 px around the text.
  return {2 * horizontalPadding() + contentWidth, std::max(minimumHeight(), metrics.height() + 16)};
}

QSize SVButton::minimumSizeHint() const {
  const bool leads = options_.loading || !options_.icon.isEmpty();
  // Room for the ellipsis and the mark is the least the button accepts, so a layout may squeeze a
  // long label down to that.
  const int contentWidth = textWidth(QStringLiteral("…")) + (leads ? kLeadingSize + kLeadingGap : 0);
  return {2 * horizontalPadding() + contentWidth, sizeHint().height()};
}

void SVButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Text and icon are taken out of the option so that the style draws just the box; otherwise they
  // could appear twice.
  option.text.clear();
  option.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

  const Content row = content();
  const QColor color = foreground();
  if (row.leading == Leading::ring) {
    ProgressRing::paint(painter, row.leadingRect, color, spinAngle_);
  } else if (row.leading == Leading::icon) {
    MaterialIcon::paint(painter, row.leadingRect, options_.icon, kLeadingSize, color);
  }
  painter.setFont(labelFont());
  painter.setPen(color);
  painter.drawText(row.labelRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, row.shownLabel);
}

void SVButton::showEvent(QShowEvent* event) {
  QPushButton::showEvent(event);
  // Picks up the spinning that updateState() left off while the button was hidden.
  if (options_.loading) spinTimer_->start();
}

void SVButton::hideEvent(QHideEvent* event) {
  QPushButton::hideEvent(event);
  // Stops the repaints of a hidden button. The loading option stays set, so showEvent() can resume
  // from the same angle.
  spinTimer_->stop();
}
