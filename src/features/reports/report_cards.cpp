/*
 * Builds the widgets of the report dashboard from one DashboardReport. The helpers in the unnamed
 * namespace turn the report into finished cards, taking prepared rows from functions such as
 * businessOverview() and dailyBars(). ReportCards creates these cards once and afterwards only
 * moves them between a one-column and a two-column layout as its width changes. ResponsiveRow does
 * the same on a smaller scale for the tiles inside a card. The cards hold copies of the formatted
 * text, so a different report needs a new ReportCards.
 */
#include "features/reports/report_cards.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_card.h"
#include "core/support/format_routines.h"
#include "features/reports/reports_state.h"

namespace {

// HexArgb writes #AARRGGBB, the order Qt style sheets read, so a translucent colour keeps its
// alpha.
QString cssColor(QRgb color) { return PosColors::color(color).name(QColor::HexArgb); }

QLabel* textOf(const QString& text, QRgb color, int size, QFont::Weight weight = QFont::Normal) {
  auto* label = new QLabel(text);
  label->setFont(posFont(size, weight));
  // The explicit background and border keep the label plain inside frames that have a style of
  // their own.
  label->setStyleSheet(
      QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color)));
  return label;
}

QFrame* box(const QString& name, const QString& style) {
  auto* frame = new QFrame;
  frame->setObjectName(name);
  // The selector names this one object, so the border and background do not spread to child labels
  // and frames. It works only while the object name equals `name`; renaming the frame later would
  // drop its style.
  frame->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(name, style));
  return frame;
}

// A section of metrics: the title over light boxes of label and value.
QWidget* metricSection(const QString& name, const QString& title, const QList<ReportMetric>& metrics) {
  QFrame* section =
      box(name, QStringLiteral("background: white; border: 1px solid #E5E7EB; border-radius: 8px;"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addWidget(textOf(title, PosColors::heading, 16, QFont::DemiBold));
  // The tiles stand side by side once the row itself, not the window, is at least 620 pixels wide.
  auto* row = new ResponsiveRow(620);
  for (const ReportMetric& metric : metrics) {
    QFrame* tile = box(QStringLiteral("reportMetric"),
                       QStringLiteral("background: #F8FAFC; border: 1px solid #EEF2F7; border-radius: 8px;"));
    auto* texts = new QVBoxLayout(tile);
    texts->setContentsMargins(12, 10, 12, 10);
    texts->addWidget(textOf(metric.label, PosColors::mutedText, 12, QFont::Medium));
    QLabel* value = textOf(metric.value, metric.color, 20, QFont::Bold);
    value->setObjectName(QStringLiteral("metricValue"));
    // All metric values share one object name; this property tells them apart by their label.
    value->setProperty("metricLabel", metric.label);
    texts->addWidget(value);
    row->addItem(tile);
  }
  column->addWidget(row);
  return section;
}

// A standard card headed by its title.
QWidget* panel(const QString& name, const QString& title, QWidget* body) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(textOf(title, PosColors::heading, 16, QFont::DemiBold));
  column->addWidget(body);
  auto* card = new SVCard(content);
  card->setObjectName(name);
  return card;
}

QLabel* greyNote(const QString& text, const QString& name) {
  QLabel* label = textOf(text, PosColors::mutedText, 13);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  // Gives the note some height, so that a card without data does not shrink to a single line of
  // text.
  label->setMinimumHeight(48);
  return label;
}

QWidget* topProducts(const DashboardReport& report, QWidget* context) {
  QFrame* table = box(QStringLiteral("topProductsTable"),
                      QStringLiteral("border: 1px solid #E5E7EB; border-radius: 8px;"));
  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // The header and the product rows use the same stretches 3, 1 and 1 and the same margins, which
  // keeps the columns roughly aligned although each row has its own layout. Changing them here
  // changes both. Installing the layout on `row` also makes the three widgets its children.
  const auto line = [](QWidget* first, QWidget* second, QWidget* third, QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(first, 3);
    layout->addWidget(second, 1);
    layout->addWidget(third, 1);
    return row;
  };
  QFrame* header =
      box(QStringLiteral("topProductsHeader"), QStringLiteral("background: #F3F4F6; border: none;"));
  rows->addWidget(line(textOf(QStringLiteral("PRODUCT"), PosColors::mutedText, 12, QFont::DemiBold),
                       textOf(QStringLiteral("SOLD"), PosColors::mutedText, 12, QFont::DemiBold),
                       textOf(QStringLiteral("REVENUE"), PosColors::mutedText, 12, QFont::DemiBold), header));
  // The header stays above the note; with no items the loop below adds nothing.
  if (report.topItems.isEmpty())
    rows->addWidget(
        greyNote(svT(context, QStringLiteral("No product sales found.")), QStringLiteral("noTopProducts")));
  for (qsizetype i = 0; i < report.topItems.size(); ++i) {
    const TopItemRow& item = report.topItems[i];
    // Dividers go between rows only, so three products get two of them.
    if (i > 0) {
      auto* divider = new QFrame;
      divider->setFrameShape(QFrame::HLine);
      divider->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
      rows->addWidget(divider);
    }
    auto* name = new ElidedLabel(item.itemName, posFont(14), PosColors::color(PosColors::text));
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("topProductRow"));
    rows->addWidget(line(name, textOf(quantityText(item.quantitySold), PosColors::text, 14),
                         textOf(money(item.amount), PosColors::text, 14, QFont::DemiBold), row));
  }
  return panel(QStringLiteral("topProductsCard"), QStringLiteral("Top Products"), table);
}

QWidget* profitLossCard(const DashboardReport& report, QWidget* context) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  for (const ProfitLossLine& line : profitLoss(report)) {
    // A divider entry carries no label or value, so it must be handled before the text row is
    // built.
    if (line.divider) {
      auto* divider = new QFrame;
      divider->setFrameShape(QFrame::HLine);
      divider->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
      column->addWidget(divider);
      continue;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(textOf(line.label, PosColors::text, 14));
    // The stretch takes up the free width and pushes the value to the right edge.
    row->addStretch();
    QLabel* value = textOf(svT(context, line.value), line.color, 14, QFont::DemiBold);
    value->setObjectName(QStringLiteral("profitLossValue"));
    value->setProperty("lineLabel", line.label);
    row->addWidget(value);
    column->addLayout(row);
  }
  return panel(QStringLiteral("profitLossCard"), QStringLiteral("Profit & Loss"), body);
}

QWidget* inventoryCard(const DashboardReport& report, QWidget* context) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* tiles = new ResponsiveRow(520);
  for (const ReportMetric& tile : inventoryTiles(report)) {
    const QColor color = PosColors::color(tile.color);
    // The tint and the border reuse the tile's own colour with alphas of 20 and 56 out of 255,
    // about 8 and 22 percent. Each arg() call fills both places of its marker, so three calls
    // serve the two colours.
    QFrame* frame = box(QStringLiteral("inventoryTile"),
                        QStringLiteral("background: rgba(%1,%2,%3,20); border: 1px solid rgba(%1,%2,%3,56);"
                                       " border-radius: 8px;")
                            .arg(color.red())
                            .arg(color.green())
                            .arg(color.blue()));
    auto* texts = new QVBoxLayout(frame);
    texts->setContentsMargins(12, 10, 12, 10);
    auto* bar = new QFrame;
    bar->setFixedSize(24, 4);
    bar->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 2px;").arg(color.name()));
    texts->addWidget(bar);
    texts->addWidget(textOf(tile.label, PosColors::mutedText, 12, QFont::Medium));
    QLabel* value = textOf(tile.value, PosColors::text, 20, QFont::Bold);
    value->setObjectName(QStringLiteral("inventoryTileValue"));
    value->setProperty("tileLabel", tile.label);
    // The value is drawn in the normal text colour, so the property records the accent that only
    // the bar and the tint show.
    value->setProperty("tileColor", color.name());
    texts->addWidget(value);
    tiles->addItem(frame);
  }
  column->addWidget(tiles);
  if (report.inventoryAlerts.isEmpty())
    column->addWidget(
        greyNote(svT(context, QStringLiteral("No inventory alert found.")), QStringLiteral("noAlerts")));
  for (const InventoryAlertRow& alert : report.inventoryAlerts) {
    // The severity decides the icon, its colour and the background together; the border is a faint
    // form of the icon colour.
    const AlertLook look = alertLook(alert.severity);
    const QColor color = PosColors::color(look.color);
    QFrame* tile =
        box(QStringLiteral("inventoryAlert"),
            QStringLiteral("background: %1; border: 1px solid rgba(%2,%3,%4,56); border-radius: 8px;")
                .arg(PosColors::color(look.background).name())
                .arg(color.red())
                .arg(color.green())
                .arg(color.blue()));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(MaterialIcon::label(look.icon, 20, color), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textOf(alert.title, PosColors::text, 14, QFont::DemiBold));
    QLabel* message = textOf(alert.message, PosColors::mutedText, 12);
    message->setWordWrap(true);
    // Limits the message to two lines: with a line spacing of 15 pixels the height is at most 15 *
    // 2 + 2 = 32. The font must already be set, because the limit is computed once from its
    // metrics.
    message->setMaximumHeight(QFontMetrics(message->font()).lineSpacing() * 2 + 2);
    texts->addWidget(message);
    row->addLayout(texts, 1);
    column->addWidget(tile);
  }
  return panel(QStringLiteral("inventoryHealthCard"), QStringLiteral("Inventory Health"), body);
}

QWidget* dailySalesCard(const DashboardReport& report, QWidget* context) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  const QList<DailyBar> bars = dailyBars(report);
  if (bars.isEmpty()) {
    QLabel* empty =
        greyNote(svT(context, QStringLiteral("No daily sales yet.")), QStringLiteral("noDailySales"));
    // The added background comes after the transparent one from textOf(), and the later
    // declaration wins. The order of the two strings must stay.
    empty->setStyleSheet(empty->styleSheet() + QStringLiteral("background: #F3F4F6; border-radius: 8px;"));
    column->addWidget(empty);
  }
  for (const DailyBar& day : bars) {
    auto* row = new QHBoxLayout;
    QLabel* label = textOf(day.dayLabel, PosColors::text, 13);
    // A fixed label width makes every bar start at the same position, whatever the length of the
    // day's text.
    label->setFixedWidth(92);
    row->addWidget(label);
    row->addWidget(new DailySalesBar(day.fraction), 1);
    QLabel* amount = textOf(day.amount, PosColors::text, 13, QFont::DemiBold);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A minimum rather than a fixed width: short amounts leave the bars equally long, while a
    // longer amount takes space from its own bar instead of being cut.
    amount->setMinimumWidth(84);
    row->addWidget(amount);
    column->addLayout(row);
  }
  return panel(QStringLiteral("dailySalesCard"), QStringLiteral("Daily Sales"), body);
}

}  // namespace

// Starts as a column; the first resize event picks the direction that fits the real width.
ResponsiveRow::ResponsiveRow(int rowWidth, QWidget* parent)
    : QWidget(parent), rowWidth_(rowWidth), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(10);
}

void ResponsiveRow::addItem(QWidget* item) {
  items_.append(item);
  // Equal stretch factors give the items equal shares of a row.
  layout_->addWidget(item, 1);
}

// The layout's direction is the only record of the arrangement, so there is no separate flag to
// keep in step.
bool ResponsiveRow::isRow() const { return layout_->direction() == QBoxLayout::LeftToRight; }

void ResponsiveRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void ResponsiveRow::arrange() {
  const bool row = width() >= rowWidth_;
  // The direction is set only when it changes, which avoids a needless new layout pass on each
  // resize. With a limit of 620, a width of 620 gives a row and 619 a column.
  if (row != isRow()) layout_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// `context` serves only the translation lookups of the cards; the widget's owner is `parent`.
ReportCards::ReportCards(const DashboardReport& report, QWidget* context, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reportCards"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(metricSection(QStringLiteral("businessOverview"), QStringLiteral("Business Overview"),
                                  businessOverview(report)));
  // The cards have no parent yet. arrange() at the end of the constructor puts them into the
  // layout of columns_, which then owns them.
  topProducts_ = topProducts(report, context);
  dailySales_ = dailySalesCard(report, context);
  profitLoss_ = profitLossCard(report, context);
  credit_ =
      metricSection(QStringLiteral("creditSummary"), QStringLiteral("Credit Summary"), creditSummary(report));
  inventory_ = inventoryCard(report, context);
  columns_ = new QWidget;
  column->addWidget(columns_);
  // The final width is not known yet, so one column is built first and resizeEvent() switches if
  // needed.
  arrange(false);
}

void ReportCards::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool two = ReportsState::twoColumns(width());
  // The layout is rebuilt only when the width crosses the limit, not on every resize.
  if (two != twoColumns_) arrange(two);
}

void ReportCards::arrange(bool twoColumns) {
  twoColumns_ = twoColumns;
  // A widget can hold only one layout, so the old one must go before the new one is created.
  // Deleting it also deletes its nested column layouts but not the cards, which remain children of
  // columns_. On the first call there is no layout and the delete does nothing.
  delete columns_->layout();
  auto* outer = new QHBoxLayout(columns_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(12);
  const auto stack = [](std::initializer_list<QWidget*> cards) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(12);
    for (QWidget* card : cards) layout->addWidget(card);
    // Keeps the cards at the top when the other column is taller.
    layout->addStretch();
    return layout;
  };
  if (twoColumns) {
    // At a width of 1212 the gap of 12 leaves 1200, which is shared as 700 and 500 if the cards'
    // minimum widths allow it.
    outer->addLayout(stack({topProducts_, dailySales_}), 7);
    outer->addLayout(stack({profitLoss_, credit_, inventory_}), 5);
  } else {
    // Daily sales moves from second place on the left to the very end here, so this is not simply
    // the two stacks joined.
    outer->addLayout(stack({topProducts_, profitLoss_, credit_, inventory_, dailySales_}), 1);
  }
}

DailySalesBar::DailySalesBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) {
  setObjectName(QStringLiteral("dailySalesBar"));
  setMinimumHeight(12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DailySalesBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Centres a track 10 pixels high: at a height of 12 it starts at y = 1.
  const QRectF track(0, (height() - 10) / 2.0, width(), 10);
  painter.setBrush(QColor(0xE5, 0xE7, 0xEB));
  painter.drawRoundedRect(track, 5, 5);
  // Without sales only the grey track is drawn.
  if (fraction_ <= 0) return;
  painter.setBrush(PosColors::color(PosColors::primary));
  // A fraction of 0.25 on a track of 200 pixels fills 50. The value is not limited here;
  // dailyBars() already keeps it between 0 and 1.
  painter.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * fraction_, track.height()), 5, 5);
}
