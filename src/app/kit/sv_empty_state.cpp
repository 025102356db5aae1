/*
 * Builds a card whose child is a centred column: an icon on a disc, a title and, when given, a
 * message. emptyStateBody() assembles the whole widget tree first and hands it to the SVCard
 * constructor, which supplies padding, border and background.
 */
#include "app/kit/sv_empty_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"

namespace {

constexpr int kCircle = 48;
constexpr int kMaxWidth = 360;

// The icon on a pale circle.
class IconDisc : public QWidget {
 public:
  IconDisc(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon) {
    setFixedSize(kCircle, kCircle);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PosColors::color(PosColors::primaryContainer));
    painter.drawEllipse(rect());
    MaterialIcon::paint(painter, QRectF(rect()), icon_, 24, PosColors::color(PosColors::primary));
  }

 private:
  QString icon_;
};

// The label is made without a parent; adding it to the column's layout gives it one, and with it
// an owner.
QLabel* centredText(const QString& text, const QFont& font, QRgb color, const QString& name) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, PosColors::color(color));
  label->setPalette(palette);
  return label;
}

QWidget* emptyStateBody(const QString& icon, const QString& title, const QString& message) {
  // The texts fill a centred column at most 360 wide and wrap inside it.
  auto* inner = new QWidget;
  inner->setMaximumWidth(kMaxWidth);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new IconDisc(icon, inner), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(
      centredText(title, posFont(18, QFont::Medium), PosColors::text, QStringLiteral("svEmptyStateTitle")));
  // Without a message both the label and the gap above it are left out, so the title ends the
  // column.
  if (!message.isEmpty()) {
    column->addSpacing(4);
    column->addWidget(centredText(message, posFont(14, QFont::Normal), PosColors::mutedText,
                                  QStringLiteral("svEmptyStateMessage")));
  }
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  // The inner column takes the width up to its cap and the two empty stretches share the rest: in
  // a body 500 wide, 70 stays free on each side.
  row->addStretch(0);
  row->addWidget(inner, 1);
  row->addStretch(0);
  return body;
}

}  // namespace

// The body exists before the card does, so it starts without a parent and is adopted when the card
// adds it to its layout.
SVEmptyState::SVEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : SVCard(emptyStateBody(icon, title, message), {.variant = SVCardVariant::standard}, parent) {}
