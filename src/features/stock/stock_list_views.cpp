/*
 * Shows the stock rows in one of two shapes fed by one model: a table when the view is wide, a
 * column of tiles when it is narrow. `setRows` stores the rows and fills only the shape on view;
 * `layoutForWidth` swaps the shapes on a resize and fills the one that comes up. The table paints
 * its text cells from the model, but its status chips and action menus are real widgets set over
 * cells, and a model reset drops them. Both shapes take chips and menus from the same two makers.
 * The empty panel and the service card are built separately.
 */
#include "features/stock/stock_list_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "core/support/format_routines.h"

namespace {

constexpr QRgb kAmber = 0xFFD97706;
constexpr QRgb kAmberTint = 0xFFFEF3C7;
constexpr QRgb kRedTint = 0xFFFEE2E2;
constexpr QRgb kGreenTint = 0xFFD1FAE5;
constexpr QRgb kGreen = 0xFF047857;
constexpr QRgb kRowTint = 0xFFF9FAFB;

// Relative widths of the table's columns, in column order.
constexpr int kColumnWeights[] = {24, 14, 16, 12, 9, 10, 13, 14};

// Gives "#rrggbb" without the alpha byte, so 0xFFD97706 becomes "#d97706"; a see-through colour
// would come out opaque.
QString hex(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

// Icons are drawn once: a page builds four menus a row.
const QIcon& cachedIcon(const QString& name) {
  // The colour is fixed when a name is first asked for. Use the returned reference before the next
  // call, because inserting another icon may move the stored ones.
  static QHash<QString, QIcon> icons;
  auto found = icons.find(name);
  if (found == icons.end())
    found = icons.insert(name, MaterialIcon::icon(name, 18, PosColors::color(PosColors::icon)));
  return *found;
}

// One style sheet for the whole list: per-widget sheets cost a parse each.
QString listStyleSheet() {
  // The first `arg` call fills the nine lowest place markers, %1 to %9, and the second fills %10
  // to %12. A new colour must keep this numbering in step with the order of the arguments. The
  // status and low-stock rules match dynamic properties set on the labels.
  return QStringLiteral(
             "QTableView#stockTable { border: 1px solid %1; border-radius: 8px; background: white; "
             "alternate-background-color: %2; }"
             "QTableView#stockTable::item { padding-left: 8px; }"
             "QHeaderView::section { background: %3; border: none; border-bottom: 1px solid %1; "
             "padding-left: 8px; font-weight: 600; color: %4; }"
             "QLabel#stockStatusChip { border-radius: 10px; padding: 2px 8px; font-weight: 600; font-size: "
             "12px; }"
             "QLabel#stockStatusChip[stockStatus=\"0\"] { color: %5; background: %6; }"
             "QLabel#stockStatusChip[stockStatus=\"1\"] { color: %7; background: %8; }"
             "QLabel#stockStatusChip[stockStatus=\"2\"] { color: %9; background: %10; }"
             "QLabel#stockTileQuantity { border-radius: 8px; font-weight: 700; color: %11; background: %12; }"
             "QLabel#stockTileQuantity[lowStock=\"true\"] { color: %7; background: %8; }"
             "QFrame#stockTileDivider { background: %1; }")
      .arg(hex(PosColors::border), hex(kRowTint), hex(PosColors::pageBackground), hex(PosColors::mutedText),
           hex(kGreen), hex(kGreenTint), hex(kAmber), hex(kAmberTint), hex(PosColors::error))
      .arg(hex(kRedTint), hex(PosColors::primary), hex(PosColors::primaryContainer));
}

}  // namespace

// The translator starts as one that returns its text unchanged, so headers can be read before
// `setTranslate` is called.
StockTableModel::StockTableModel(BusinessTemplate businessTemplate, QObject* parent)
    : QAbstractTableModel(parent),
      template_(businessTemplate),
      translate_([](const QString& text) { return text; }) {}

// The reset makes an attached view discard its index widgets too, so the chips and menus have to
// be set again afterwards; `StockListView::setRows` does that when the table is showing.
void StockTableModel::setRows(QList<StockListItem> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Header texts are translated each time they are read, so telling the views to read them again is
// enough and no row is touched.
void StockTableModel::setTranslate(std::function<QString(const QString&)> translate) {
  translate_ = std::move(translate);
  emit headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
}

int StockTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

int StockTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

// Supplies text, font, alignment and colour for the painted cells. The status and actions columns
// fall to the empty default, as widgets cover them.
QVariant StockTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const StockListItem& item = rows_.at(index.row());
  const bool low = stock_rules::isLow(item);
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case product: return item.name;
      case category: return item.category;
      case templateSummary: return stock_rules::templateSummary(item, template_);
      case stock: return quantityText(item.currentStock) + QLatin1Char(' ') + item.unit;
      case minimum: return quantityText(item.minimumStock);
      case sell: return money(item.salePrice);
      default: return {};
    }
  }
  if (role == Qt::FontRole) {
    // Name and selling price are always heavier; the stock figure is so only while the product is
    // low.
    const bool emphasised =
        index.column() == product || index.column() == sell || (index.column() == stock && low);
    return posFont(14, emphasised ? QFont::DemiBold : QFont::Normal);
  }
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue((index.column() == sell ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  if (role == Qt::ForegroundRole) return PosColors::color(PosColors::text);
  return {};
}

QVariant StockTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  // Titles are looked up by section number, so their order must follow the columns, as must
  // `kColumnWeights`. The third is blank because that title depends on the business template and
  // is fetched below.
  static const QStringList titles{"Product", "Category", "", "Stock", "Min", "Sell", "Status", "Actions"};
  if (section == templateSummary) return translate_(stock_rules::templateColumnTitle(template_));
  return translate_(titles.value(section));
}

// The status is stored as its integer value, which the style sheet compares with "0", "1" and "2".
// Qt reads such properties when it polishes a widget, so the list builds a new chip for new rows
// instead of changing an old one.
QLabel* makeStockStatusChip(const StockListItem& item, QWidget* parent) {
  const StockStatus status = stock_rules::statusOf(item);
  auto* chip = new QLabel(svT(parent, stock_rules::statusText(status)), parent);
  chip->setObjectName(QStringLiteral("stockStatusChip"));
  chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Drawn by the list's style sheet, which picks the colours by this property.
  chip->setProperty("stockStatus", static_cast<int>(status));
  return chip;
}

namespace {

// Qt keeps a popup on the screen only: in a window narrower than the screen the menu of
// the last column would hang past the window's right edge. This one opens inside the
// button's window, moved left, and above the button when it would pass the bottom.
class WindowBoundMenu final : public QMenu {
 public:
  // The button is both anchor and parent, so it outlives the menu and the stored pointer stays
  // valid while the menu exists.
  explicit WindowBoundMenu(QWidget* anchor) : QMenu(anchor), anchor_(anchor) {}

 protected:
  // The base handler runs first, then the menu's final geometry is corrected in global
  // coordinates. With the window's right edge at 999, a menu 160 wide at x 900 ends at 1059 and is
  // moved to x 840. The left edge is checked after the right, so a menu wider than the window
  // keeps its left side visible.
  void showEvent(QShowEvent* event) override {
    QMenu::showEvent(event);
    const QWidget* window = anchor_->window();
    const QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    QRect placed = geometry();
    if (placed.right() > bounds.right()) placed.moveRight(bounds.right());
    if (placed.left() < bounds.left()) placed.moveLeft(bounds.left());
    if (placed.bottom() > bounds.bottom()) {
      // With the button's top at y 560 and a menu 200 high, the menu goes to 360. If that would
      // pass the window's top, it is aligned with the bottom edge instead, but never starts above
      // the top.
      const int above = anchor_->mapToGlobal(QPoint(0, 0)).y() - placed.height();
      placed.moveTop(above >= bounds.top() ? above
                                           : std::max(bounds.top(), bounds.bottom() - placed.height()));
    }
    if (placed.topLeft() != pos()) move(placed.topLeft());
  }

 private:
  QWidget* anchor_;
};

}  // namespace

QToolButton* makeStockActionMenu(const StockListItem& item, bool compact, const StockActionHandler& onAction,
                                 QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("stockActionMenu"));
  button->setToolTip(svT(parent, QStringLiteral("Actions")));
  button->setIcon(cachedIcon(QStringLiteral("tune")));
  button->setPopupMode(QToolButton::InstantPopup);
  if (compact) {
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedWidth(34);
  } else {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(svT(parent, QStringLiteral("Actions")));
  }
  // `QToolButton::setMenu` does not take ownership, so the button is given as the parent to have
  // the menu deleted with it.
  auto* menu = new WindowBoundMenu(button);
  for (const StockAction action : stock_rules::actions()) {
    QAction* entry = menu->addAction(cachedIcon(stock_rules::actionIcon(action)),
                                     svT(parent, stock_rules::actionLabel(action)));
    entry->setData(static_cast<int>(action));
    // The handler and the product are captured by value, so an entry passes on the product as it
    // was when the menu was built. Changed stock needs new menus. An empty handler makes the entry
    // do nothing.
    QObject::connect(entry, &QAction::triggered, button, [onAction, item, action] {
      if (onAction) onAction(action, item);
    });
  }
  button->setMenu(menu);
  return button;
}

// Builds both shapes at once and leaves it to `layoutForWidth` to show one. The style sheet sits
// on the view itself so that table, chips and tiles all inherit it.
StockListView::StockListView(BusinessTemplate businessTemplate, StockActionHandler onAction, QWidget* parent)
    : QWidget(parent), template_(businessTemplate), onAction_(std::move(onAction)) {
  setStyleSheet(listStyleSheet());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  model_ = new StockTableModel(businessTemplate, this);
  // Capturing `this` holds because the model is a child of the view and goes with it.
  model_->setTranslate([this](const QString& text) { return svT(this, text); });
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("stockTable"));
  table_->setModel(model_);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(50);
  table_->horizontalHeader()->setFixedHeight(44);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Fixed sections leave the widths to `layoutForWidth`, which shares out the view's width; the
  // user cannot drag them.
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->setAlternatingRowColors(true);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(table_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("stockTilesScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  tiles_ = new QWidget(scroll);
  tiles_->setObjectName(QStringLiteral("stockTiles"));
  tilesLayout_ = new QVBoxLayout(tiles_);
  tilesLayout_->setContentsMargins(0, 0, 0, 0);
  tilesLayout_->setSpacing(0);
  scroll->setWidget(tiles_);
  tilesScroll_ = scroll;
  layout->addWidget(scroll);
  layoutForWidth();
}

// Measures this view and not the window, so the shape depends on the room the list really gets.
bool StockListView::showsTable() const { return width() >= kWideFrom; }

// Clearing `tilesFilled_` marks the tiles as stale. If the table is on view they stay so until the
// view turns narrow, which saves building widgets nobody sees.
void StockListView::setRows(const QList<StockListItem>& rows) {
  model_->setRows(rows);
  tilesFilled_ = false;
  if (showsTable()) {
    fillTable();
  } else {
    fillTiles();
  }
}

// Chips, menus and tiles hold text translated when they were made, so they are rebuilt from the
// same rows. The list passed in is the model's own, which works because the model's `setRows`
// takes its argument by value, before it replaces anything.
void StockListView::relabel() {
  model_->setTranslate([this](const QString& text) { return svT(this, text); });
  setRows(model_->rows());
}

void StockListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutForWidth();
}

void StockListView::layoutForWidth() {
  const bool wide = showsTable();
  table_->setVisible(wide);
  tilesScroll_->setVisible(!wide);
  if (wide) {
    // Leaves two pixels for the table's one-pixel border on each side. The weights add up to 112,
    // so a view 1122 wide shares out 1120: the first column gets 240 and the fifth 90. Division
    // rounds down, so the columns never exceed the space, which matters with the horizontal scroll
    // bar off.
    const int available = std::max(0, table_->viewport()->width() > 0 ? width() - 2 : 0);
    int total = 0;
    for (const int weight : kColumnWeights) total += weight;
    for (int column = 0; column < StockTableModel::columnCount_; ++column)
      table_->setColumnWidth(column, available * kColumnWeights[column] / total);
    // Runs on each wide resize, but costs little once filled, since rows that already have their
    // widgets are skipped.
    fillTable();
  } else if (!tilesFilled_) {
    fillTiles();
  }
}

void StockListView::fillTable() {
  const QList<StockListItem>& rows = model_->rows();
  for (int row = 0; row < rows.size(); ++row) {
    // The chip stands for both widgets of a row, so chip and menu must always be set in the same
    // pass.
    if (table_->indexWidget(model_->index(row, StockTableModel::status)) != nullptr) continue;
    auto* chipCell = new QWidget();
    auto* chipLayout = new QHBoxLayout(chipCell);
    chipLayout->setContentsMargins(8, 0, 8, 0);
    chipLayout->addWidget(makeStockStatusChip(rows.at(row), chipCell));
    chipLayout->addStretch();
    // The table takes ownership of the cell here, which is why it is created without a parent.
    table_->setIndexWidget(model_->index(row, StockTableModel::status), chipCell);
    auto* actionCell = new QWidget();
    auto* actionLayout = new QHBoxLayout(actionCell);
    actionLayout->setContentsMargins(8, 0, 8, 0);
    actionLayout->addStretch();
    actionLayout->addWidget(makeStockActionMenu(rows.at(row), false, onAction_, actionCell));
    table_->setIndexWidget(model_->index(row, StockTableModel::actions), actionCell);
  }
}

void StockListView::fillTiles() {
  tilesFilled_ = true;
  // `takeAt` hands over the layout item but not its widget, so both are deleted. The closing
  // stretch has no widget, and deleting null does nothing.
  while (QLayoutItem* item = tilesLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QList<StockListItem>& rows = model_->rows();
  for (int index = 0; index < rows.size(); ++index) {
    const StockListItem& item = rows.at(index);
    if (index > 0) {
      auto* divider = new QFrame(tiles_);
      divider->setFixedHeight(1);
      divider->setObjectName(QStringLiteral("stockTileDivider"));
      tilesLayout_->addWidget(divider);
    }
    auto* tile = new QWidget(tiles_);
    tile->setObjectName(QStringLiteral("stockTile"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(10);
    const bool low = stock_rules::isLow(item);
    auto* box = new QLabel(quantityText(item.currentStock), tile);
    box->setObjectName(QStringLiteral("stockTileQuantity"));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(48, 40);
    // Set as the label is made, so the style sheet finds it on first polish and gives a low
    // product the amber colours.
    box->setProperty("lowStock", low);
    row->addWidget(box);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name =
        new ElidedLabel(item.name, posFont(14, QFont::DemiBold), PosColors::color(PosColors::text), 1, tile);
    name->setObjectName(QStringLiteral("stockTileName"));
    auto* line = new ElidedLabel(stock_rules::tileLine(item, template_), posFont(12),
                                 PosColors::color(PosColors::mutedText), 1, tile);
    line->setObjectName(QStringLiteral("stockTileLine"));
    texts->addWidget(name);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    row->addWidget(makeStockStatusChip(item, tile));
    row->addWidget(makeStockActionMenu(item, true, onAction_, tile));
    tilesLayout_->addWidget(tile);
  }
  // Keeps a short list at the top; the clearing loop above removes this stretch on the next fill.
  tilesLayout_->addStretch();
}

QWidget* makeStockEmptyPanel(const std::function<void()>& onAddProduct, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QStringLiteral("stockEmptyPanel"));
  // The selector names this frame, so the border is not repeated around the labels inside it.
  panel->setStyleSheet(
      QStringLiteral(
          "QFrame#stockEmptyPanel { background: white; border: 1px solid %1; border-radius: 8px; }")
          .arg(hex(PosColors::border)));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 16);
  auto* heading = new QWidget(panel);
  heading->setStyleSheet(QStringLiteral("background: %1;").arg(hex(PosColors::pageBackground)));
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(12, 10, 12, 10);
  const QList<std::pair<QString, int>> columns{{"Product", 24}, {"Category", 14}, {"Stock", 12},
                                               {"Sell", 10},    {"Status", 13},   {"Actions", 14}};
  // The numbers serve as stretch factors, so the headings share the width in proportion. Upper
  // case is applied after translation, to the text actually shown.
  for (const auto& [title, weight] : columns) {
    auto* label = new QLabel(svT(parent, title).toUpper(), heading);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600; font-size: 12px;").arg(hex(PosColors::mutedText)));
    headingRow->addWidget(label, weight);
  }
  layout->addWidget(heading);
  auto* body = new QWidget(panel);
  body->setMaximumWidth(420);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setAlignment(Qt::AlignHCenter);
  auto* icon =
      MaterialIcon::label(QStringLiteral("inventory_2"), 40, PosColors::color(PosColors::icon), body);
  icon->setAlignment(Qt::AlignCenter);
  bodyLayout->addWidget(icon);
  auto* title = new QLabel(svT(parent, QStringLiteral("No products in inventory")), body);
  title->setObjectName(QStringLiteral("stockEmptyTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setFont(posFont(PosTextStyle::titleMedium));
  bodyLayout->addWidget(title);
  auto* message = new QLabel(
      svT(parent,
          QStringLiteral("Add your first product to start billing, stock tracking, and low-stock alerts.")),
      body);
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignCenter);
  message->setStyleSheet(QStringLiteral("color: %1;").arg(hex(PosColors::mutedText)));
  bodyLayout->addWidget(message);
  auto* add = new SVButton(svT(parent, QStringLiteral("Add product")), onAddProduct,
                           {.icon = QStringLiteral("add")}, body);
  add->setObjectName(QStringLiteral("emptyAddProduct"));
  bodyLayout->addWidget(add, 0, Qt::AlignHCenter);
  layout->addSpacing(24);
  // The body is centred and at most 420 wide, so the message wraps instead of running across a
  // wide panel.
  layout->addWidget(body, 0, Qt::AlignHCenter);
  layout->addStretch();
  return panel;
}

QWidget* makeServiceCatalogCard(const QList<LocalServiceItem>& services, QWidget* parent) {
  auto* content = new QWidget();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(svT(parent, QStringLiteral("Service catalog")), content);
  title->setObjectName(QStringLiteral("serviceCatalogTitle"));
  title->setFont(posFont(PosTextStyle::titleMedium));
  layout->addWidget(title);
  // There is no early return: with no services the loop adds nothing, and the notice still gets
  // the stretch and the card around it.
  if (services.isEmpty()) {
    auto* none = new QLabel(svT(parent, QStringLiteral("No local service found.")), content);
    none->setObjectName(QStringLiteral("serviceCatalogEmpty"));
    layout->addWidget(none);
  }
  for (const LocalServiceItem& service : services) {
    auto* row = new QWidget(content);
    row->setObjectName(QStringLiteral("serviceRow"));
    auto* rowLayout = new QHBoxLayout(row);
    auto* texts = new QVBoxLayout();
    texts->addWidget(new QLabel(service.name, row));
    auto* category = new QLabel(service.category, row);
    category->setStyleSheet(QStringLiteral("color: %1;").arg(hex(PosColors::mutedText)));
    texts->addWidget(category);
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(new QLabel(money(service.rate), row));
    layout->addWidget(row);
  }
  layout->addStretch();
  auto* card = new SVCard(content, {}, parent);
  card->setObjectName(QStringLiteral("serviceCatalogCard"));
  return card;
}
