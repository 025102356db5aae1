/*
 * Draws the outlined box around an editor and its label, which rests inside while the field is
 * empty and unfocused and otherwise floats in a gap in the outline. Focus changes arrive through
 * an event filter, content changes through the owner's call to refresh(). refresh() repaints each
 * time but emits labelFloatChanged() only when the state flips. labelFloats() works from the live
 * state; lastFloat_ just remembers what was last announced.
 */
#include "app/kit/sv_input_frame.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"

namespace {

constexpr int kIconSize = 20;
constexpr int kIconGap = 12;
constexpr int kNotchPadding = 4;

QFont labelFont() { return posFont(13, QFont::Medium); }

}  // namespace

SVInputFrame::SVInputFrame(const QString& label, QWidget* editor, std::function<bool()> hasContent,
                           QWidget* parent)
    : QWidget(parent), label_(label), editor_(editor), hasContent_(std::move(hasContent)) {
  row_ = new QHBoxLayout(this);
  row_->setSpacing(kIconGap);
  row_->setContentsMargins(kPaddingX, kLabelRoom + kPaddingY - 3, kPaddingX, kPaddingY - 3);
  row_->addWidget(editor_, 1);
  editor_->installEventFilter(this);
  editor_->setParent(this);
  setMinimumHeight(kMinimumHeight + kLabelRoom);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusProxy(editor_);
  lastFloat_ = labelFloats();
}

void SVInputFrame::setPrefixIcon(const QString& icon) {
  // The icon can be set once; an empty name or a second call changes nothing.
  if (icon.isEmpty() || prefix_ != nullptr) return;
  prefix_ = MaterialIcon::label(icon, kIconSize, PosColors::color(PosColors::icon), this);
  // Inserted at the front, while the suffix is appended, so the editor stays between them
  // whichever is set first.
  row_->insertWidget(0, prefix_, 0, Qt::AlignVCenter);
}

void SVInputFrame::setSuffixIcon(const QString& icon) {
  if (icon.isEmpty() || suffix_ != nullptr) return;
  suffix_ = MaterialIcon::label(icon, kIconSize, PosColors::color(PosColors::icon), this);
  row_->addWidget(suffix_, 0, Qt::AlignVCenter);
}

void SVInputFrame::setAlignEditorTop(bool top) {
  row_->setAlignment(editor_, top ? Qt::AlignTop : Qt::Alignment());
}

bool SVInputFrame::hasFocusWithin() const { return editor_->hasFocus(); }

bool SVInputFrame::labelFloats() const {
  if (label_.isEmpty()) return false;
  return hasFocusWithin() || (hasContent_ && hasContent_());
}

QRectF SVInputFrame::outlineRect() const {
  // The inset of 0.75 keeps half of the widest pen, 1.4 / 2 = 0.7, inside the widget. The room
  // above the outline belongs to the floating label.
  return QRectF(rect()).adjusted(0.75, kLabelRoom + 0.75, -0.75, -0.75);
}

bool SVInputFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    refresh();
  return QWidget::eventFilter(watched, event);
}

void SVInputFrame::refresh() {
  update();
  const bool floats = labelFloats();
  if (floats == lastFloat_) return;
  lastFloat_ = floats;
  emit labelFloatChanged(floats);
}

void SVInputFrame::mousePressEvent(QMouseEvent* event) {
  // A press anywhere in the box (padding, icons) acts on the field, as in a single control.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  editor_->setFocus(Qt::MouseFocusReason);
  // The press landed on the frame and not on the combo box, so its list has to be opened from
  // here.
  if (auto* combo = qobject_cast<QComboBox*>(editor_)) combo->showPopup();
}

void SVInputFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool focused = hasFocusWithin();
  const bool floats = labelFloats();
  const QRectF outline = outlineRect();
  const QFontMetrics metrics(labelFont());

  QPainterPath box;
  box.addRoundedRect(outline, 8, 8);
  painter.fillPath(box, PosColors::color(PosColors::surface));

  // The clip set below must be undone before the label is drawn, or the notch would cut the label
  // away too.
  painter.save();
  QRectF notch;
  if (floats) {
    const qreal width = metrics.horizontalAdvance(label_) + 2 * kNotchPadding;
    // Starting at 0 with this height, the notch has its middle at kLabelRoom + 1, next to the
    // outline's top edge at kLabelRoom + 0.75, so the centred label sits on the line. A label 60
    // wide gets a notch of 68.
    notch = QRectF(outline.left() + kPaddingX - kNotchPadding - 2, 0, width, kLabelRoom * 2 + 2);
    QPainterPath clip;
    clip.addRect(QRectF(rect()));
    QPainterPath gap;
    gap.addRect(notch);
    painter.setClipPath(clip.subtracted(gap));
  }
  painter.setPen(
      QPen(PosColors::color(focused ? PosColors::primary : PosColors::border), focused ? 1.4 : 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(box);
  painter.restore();

  if (label_.isEmpty()) return;
  painter.setFont(labelFont());
  if (floats) {
    painter.setPen(PosColors::color(PosColors::primary));
    painter.drawText(notch, Qt::AlignCenter, label_);
    return;
  }
  // Resting: the label stands where the text will be, in place of the hint.
  painter.setPen(PosColors::color(PosColors::mutedText));
  const QRect editorArea = editor_->geometry();
  // Limiting the height to one line and a little more keeps the label at the first line of a tall
  // multi-line editor instead of halfway down.
  const QRect resting(editorArea.left(), editorArea.top(), outline.right() - editorArea.left() - kPaddingX,
                      std::min(editorArea.height(), metrics.height() + 8));
  painter.drawText(resting, Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(label_, Qt::ElideRight, std::max(0, resting.width())));
}
