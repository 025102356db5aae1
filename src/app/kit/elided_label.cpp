/*
 * Draws one text in a single font and colour on a limited number of lines, ending in an ellipsis
 * where it does not fit. Measuring and painting both go through layoutLines with the same text,
 * font and line limit, so the height given for a width matches the lines painted at it. Setters
 * that change the size hints also ask for a new layout; colour and alignment just repaint.
 */
#include "app/kit/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, int maxLines,
                         QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color), maxLines_(std::max(1, maxLines)) {
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  if (maxLines_ > 1) {
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
}

QStringList ElidedLabel::layoutLines(const QString& text, const QFont& font, int width, int maxLines) {
  if (text.isEmpty()) return {};
  const QFontMetrics metrics(font);
  if (maxLines <= 1 || width <= 0) return {metrics.elidedText(text, Qt::ElideRight, std::max(0, width))};
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  while (lines.size() < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With maxLines 2 and "Call before coming today" breaking after "before ", the first line is
    // "Call before" and this one starts at offset 12, so "coming today" is elided as a whole.
    if (lines.size() == maxLines - 1) {
      // The last line allowed takes the rest of the text, cut to fit.
      lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}

void ElidedLabel::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

void ElidedLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void ElidedLabel::setLineHeight(int pixels) {
  lineHeight_ = pixels;
  updateGeometry();
  update();
}

int ElidedLabel::lineHeight() const { return lineHeight_ > 0 ? lineHeight_ : QFontMetrics(font_).height(); }

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font_);
  const QMargins margins = contentsMargins();
  // Rounding up and adding a pixel keeps a text that fits from being cut: an advance of 80.2 gives
  // 82.
  return {static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))) + 1 + margins.left() +
              margins.right(),
          lineHeight() + margins.top() + margins.bottom()};
}

// Leaves the text's width out, so a layout may squeeze the label and let the ellipsis take over.
QSize ElidedLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {margins.left() + margins.right(), lineHeight() + margins.top() + margins.bottom()};
}

int ElidedLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int inner = width - margins.left() - margins.right();
  // An empty text has no lines but still takes the height of one.
  const auto lines = std::max<qsizetype>(1, layoutLines(text_, font_, inner, maxLines_).size());
  return static_cast<int>(lines) * lineHeight() + margins.top() + margins.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font_);
  painter.setPen(color_);
  const QStringList lines = shownLines();
  const QRect area = contentsRect();
  const int step = lineHeight();
  const int total = static_cast<int>(lines.size()) * step;
  // Without AlignTop the block is centred: two 20-pixel lines in a 50-pixel area start 5 below its
  // top.
  int y = (alignment_ & Qt::AlignTop) ? area.top() : area.top() + (area.height() - total) / 2;
  const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
  for (const QString& line : lines) {
    painter.drawText(QRect(area.left(), y, area.width(), step),
                     static_cast<int>(horizontal | Qt::AlignVCenter), line);
    y += step;
  }
}
