/*
 * Builds the catalogue, the cart lines and the checkout column over one shared
 * BillingWorkspaceState. Taps and edits go to the state; refresh() on the picker and on the
 * checkout panel reads it back and redraws. Most changing lists are emptied and rebuilt on the
 * way, but the cart swaps out just the tiles whose line differs, so half-typed numbers survive.
 * The constructors leave the lists empty: they fill on the first refresh(), which is the caller's
 * job, as is every one after a change of state.
 */
#include "features/billing/billing_panels.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "app/toolkit/flow_layout.h"
#include "core/support/format_routines.h"
#include "features/billing/billing_scan_field.h"

namespace {

QLabel* boldLabel(const QString& text, int pixelSize, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  // Item names are shown through this label. Left to detect the format itself, QLabel would render
  // a name such as "<b>Tea</b>" as markup instead of showing it as typed.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

QFrame* divider() {
  // Made without a parent; the column layout it is added to gives it one.
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
  return line;
}

// A layout item taken out, with its widget.
void dropItem(QLayoutItem* item) {
  // Null when the item holds a nested layout or a spacer. Only the item would go then and a nested
  // layout's widgets would stay on screen, so the rows of a list cleared this way are single
  // widgets.
  if (QWidget* widget = item->widget()) {
    // Out of the tree at once (finders and layouts no longer see it); deleted later,
    // since the widget may be the one whose handler is running.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
  }
  // takeAt() and replaceWidget() hand the item to the caller, and deleting it does not delete its
  // widget, hence the separate deleteLater() above.
  delete item;
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) dropItem(item);
}

// Digits and one point: the quantity, rate and discount fields.
QValidator* decimalValidator(QObject* parent) {
  // Each part is optional, so "", "." and "5." match as well as "12.5", while a minus sign or a
  // second point does not. readNumber() deals with the matches that are no number.
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), parent);
}

double readNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0;
}

QString paymentLabel(LocalPaymentMethod method) {
  switch (method) {
    case LocalPaymentMethod::cash: return QStringLiteral("Cash");
    case LocalPaymentMethod::upi: return QStringLiteral("UPI");
    case LocalPaymentMethod::card: return QStringLiteral("Card");
    case LocalPaymentMethod::credit: return QStringLiteral("Credit");
  }
  // A value outside the cases above gets an empty label.
  return {};
}

// Whole rates lose their decimals and others get two: 18 gives "18", 2.5 gives "2.50".
QString gstRateText(double rate) {
  return rate == std::floor(rate) ? QString::number(rate, 'f', 0) : QString::number(rate, 'f', 2);
}

QPushButton* chip(const QString& text, bool selected, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // Checkable so that the :checked style can mark the selection. Qt flips the mark on a click by
  // itself; the next refresh() makes the chips anew from the state, which has the last word on
  // what is selected.
  button->setCheckable(true);
  button->setChecked(selected);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { border: 1px solid #CBD5E1; border-radius: 16px; padding: 6px 14px; background: white; }"
      "QPushButton:checked { background: #DBEAFE; border-color: #2563EB; color: #1D4ED8; }"
      "QPushButton:focus { border-color: #2563EB; }"));
  return button;
}

// `name` becomes the row's object name, while the value label is called "amountValue" in each row,
// so a value is found through its row. The row has no parent until a layout takes it in.
QWidget* amountRow(const QString& label, double amount, bool emphasised, const QString& name) {
  auto* row = new QWidget;
  row->setObjectName(name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  QLabel* left = emphasised ? boldLabel(label, 18, row) : new QLabel(label, row);
  QLabel* right = emphasised ? boldLabel(money(amount), 18, row) : new QLabel(money(amount), row);
  right->setObjectName(QStringLiteral("amountValue"));
  line->addWidget(left, 1);
  line->addWidget(right);
  return row;
}

}  // namespace

// ---- Catalogue ---------------------------------------------------------------------

BillingCatalogTile::BillingCatalogTile(const BillingCatalogItem& item, double inCart,
                                       std::function<void()> add, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("catalogTile"));
  setProperty("itemId", item.id);
  // `inCart` is the quantity of this item already in the cart, 0 when there is none. This one test
  // decides the border, the badge and the quantity chip, so a tile has to be rebuilt when the cart
  // changes.
  const bool selected = inCart > 0;
  setStyleSheet(selected
                    ? QStringLiteral("QFrame#catalogTile { border: 1px solid #10B981; border-radius: 10px; "
                                     "background: #ECFDF5; }")
                    : QStringLiteral("QFrame#catalogTile { border: 1px solid #E5E7EB; border-radius: 10px; "
                                     "background: white; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(10);
  QLabel* badge = MaterialIcon::label(selected ? QStringLiteral("check") : QStringLiteral("inventory_2"), 20,
                                      selected ? QColor(Qt::white) : PosColors::color(PosColors::icon), this);
  badge->setFixedSize(36, 36);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet(selected ? QStringLiteral("background: #10B981; border-radius: 8px; border: none;")
                                : QStringLiteral("background: #F1F5F9; border-radius: 8px; border: none;"));
  row->addWidget(badge);

  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  QFont bold = font();
  bold.setWeight(QFont::DemiBold);
  auto* name = new ElidedLabel(item.name, bold, PosColors::color(PosColors::text), 1, this);
  name->setObjectName(QStringLiteral("catalogTileName"));
  nameRow->addWidget(name, 1);
  if (selected) {
    auto* qty = new QLabel(svT(this, QStringLiteral("In bill x")) + quantityText(inCart), this);
    qty->setObjectName(QStringLiteral("selectedQtyChip"));
    qty->setStyleSheet(
        QStringLiteral("background: #10B981; color: white; border-radius: 9px; padding: 1px 8px; "
                       "border: none; font-size: 11px;"));
    nameRow->addWidget(qty);
  }
  text->addLayout(nameRow);
  // An item without a category starts with its summary or stock, not a dangling " - ".
  QStringList pieces;
  if (!item.category.trimmed().isEmpty()) pieces << svT(this, item.category);
  const QString summary = billingCatalogSummary(item);
  if (!summary.isEmpty()) pieces << summary;
  // The stock text is added without a test, so the line has at least this piece. With the category
  // "Dairy" and no summary it reads "Dairy - " followed by the stock text.
  pieces << catalogStockText(item);
  auto* detail = new ElidedLabel(pieces.join(QStringLiteral(" - ")), font(),
                                 PosColors::color(PosColors::mutedText), 1, this);
  detail->setObjectName(QStringLiteral("catalogTileDetail"));
  text->addWidget(detail);
  row->addLayout(text, 1);

  // The price is the button's caption, so tapping the price adds the item.
  auto* button =
      new SVButton(money(item.price), std::move(add), {.icon = QStringLiteral("add_shopping_cart")}, this);
  button->setObjectName(QStringLiteral("catalogAddButton"));
  row->addWidget(button);
}

BillingCatalogPicker::BillingCatalogPicker(BillingWorkspaceState& state, TimerScheduler& scheduler,
                                           QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("catalogPicker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // Chosen once: refresh() leaves the title alone, so a picker built for services keeps saying
  // "Services".
  title_ = boldLabel(svT(this, state_.isService() ? QStringLiteral("Services") : QStringLiteral("Items")), 18,
                     this);
  column->addWidget(title_);
  scanField_ = new BillingScanField(scheduler, this);
  column->addWidget(scanField_);
  scanStatus_ = new QLabel(this);
  scanStatus_->setObjectName(QStringLiteral("scanStatus"));
  scanStatus_->setWordWrap(true);
  column->addWidget(scanStatus_);
  // Typing only passes the text to the state; the tiles follow at the next refresh(), which does
  // not write to this field and so leaves the cursor where it is.
  search_ = new SVInput({.hint = svT(this, QStringLiteral("Search item")),
                         .prefixIcon = QStringLiteral("search"),
                         .onChanged = [this](const QString& text) { state_.searchCatalog(text); }},
                        this);
  search_->setObjectName(QStringLiteral("catalogSearch"));
  column->addWidget(search_);
  // The tiles get a layout of their own so that clearing it leaves the title, scan field and
  // search field in place.
  tiles_ = new QVBoxLayout;
  tiles_->setSpacing(8);
  column->addLayout(tiles_);
  column->addStretch(1);
}

void BillingCatalogPicker::refresh() {
  const std::optional<QString> status = state_.scanStatusText();
  // Hidden without a status, so the empty label takes no room between the two fields.
  scanStatus_->setVisible(status.has_value());
  scanStatus_->setText(status ? svT(this, *status) : QString());
  scanStatus_->setStyleSheet(state_.scanStatusIsSuccess() ? QStringLiteral("color: #10B981;")
                                                          : QStringLiteral("color: #EF4444;"));
  // A tap on a tile's add button can lead back here while that button's click handler is still
  // running. The old tiles therefore go through dropItem(), which postpones their deletion.
  clearLayout(tiles_);
  if (state_.catalogItems().isEmpty()) {
    auto* empty =
        new SVEmptyState(QStringLiteral("inventory_2"), svT(this, QStringLiteral("No local item found.")),
                         svT(this, QStringLiteral("Add stock first, then bill from here.")), this);
    empty->setObjectName(QStringLiteral("catalogEmpty"));
    tiles_->addWidget(empty);
    return;
  }
  // Read once for the whole list. An item whose key is missing from the map gets 0 below and is
  // drawn as not selected.
  const QMap<QString, double> inCart = state_.selectedCatalogQuantities();
  for (const BillingCatalogItem& item : state_.catalogItems()) {
    // The callback keeps a copy of the item: it runs long after this loop, when the state may
    // already hold a different list.
    tiles_->addWidget(new BillingCatalogTile(
        item, inCart.value(catalogSelectionKey(item), 0), [this, item] { state_.addItem(item); }, this));
  }
}

// ---- Cart line -----------------------------------------------------------------------

BillingCartLineTile::BillingCartLineTile(BillingWorkspaceState& state, int index, QWidget* parent)
    : QFrame(parent) {
  // `index` must lie inside the cart. The reference is used only while the tile is being built;
  // the callbacks keep the index and the state instead, because any change to the cart could leave
  // a kept reference dangling.
  const BillingCartLine& line = state.cart().at(index);
  setObjectName(QStringLiteral("cartLine"));
  setProperty("itemId", line.item.id);
  setStyleSheet(
      QStringLiteral("QFrame#cartLine { border: 1px solid #A7F3D0; border-radius: 10px; "
                     "background: white; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  // Counted from 1 for the reader: index 0 shows "1".
  auto* position = new QLabel(QString::number(index + 1), this);
  position->setFixedSize(26, 26);
  position->setAlignment(Qt::AlignCenter);
  position->setStyleSheet(
      QStringLiteral("background: #DBEAFE; color: #1D4ED8; border-radius: 13px; border: none;"));
  top->addWidget(position, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  QLabel* name = boldLabel(line.item.name, 14, this);
  name->setObjectName(QStringLiteral("cartLineName"));
  name->setWordWrap(true);
  // Word wrap alone would let a long name grow the tile line by line. The cap is two lines plus 2
  // pixels to spare: a line spacing of 17 gives 36.
  name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
  names->addWidget(name);
  // A blank category leaves the unit alone, with no bullet in front of it; "Dairy" and "kg" give
  // "Dairy • kg". The GST part is added only for a rate above 0.
  QString detailText = line.item.category.trimmed().isEmpty()
                           ? line.item.unit
                           : line.item.category + QStringLiteral(" • ") + line.item.unit;
  if (line.item.gstRate > 0)
    detailText += QStringLiteral(" • GST ") + quantityText(line.item.gstRate) + QLatin1Char('%');
  auto* detail = new ElidedLabel(detailText, font(), PosColors::color(PosColors::mutedText), 1, this);
  names->addWidget(detail);
  top->addLayout(names, 1);
  auto* gross = new QLabel(money(line.grossTotal()), this);
  gross->setObjectName(QStringLiteral("cartLineTotal"));
  gross->setStyleSheet(
      QStringLiteral("background: #D1FAE5; color: #047857; border-radius: 10px; padding: 2px 10px; "
                     "border: none; font-weight: 600;"));
  top->addWidget(gross, 0, Qt::AlignTop);
  column->addLayout(top);

  // Stepper.
  stepper_ = new QFrame(this);
  stepper_->setObjectName(QStringLiteral("cartLineStepper"));
  auto* steps = new QHBoxLayout(stepper_);
  steps->setContentsMargins(0, 0, 0, 0);
  steps->setSpacing(4);
  // The index is fixed when the tile is made. If a line moves, its old tile would act on a
  // different line, which is why refreshCart() compares by position and replaces such tiles.
  auto* minus = new SVIconButton(
      QStringLiteral("remove"), [&state, index] { state.decrementLine(index); },
      svT(this, QStringLiteral("Decrease")), stepper_);
  minus->setObjectName(QStringLiteral("cartLineDecrease"));
  // The state hears of a typed quantity on submit, not on each key, so the "1" on the way to "12"
  // never reaches the cart. An empty field is submitted as 0.
  auto* quantity = new SVInput(
      {.text = quantityText(line.quantity),
       .hint = svT(this, QStringLiteral("Qty")),
       .validator = decimalValidator(this),
       .onSubmitted = [&state,
                       index](const QString& text) { state.updateLineQuantity(index, readNumber(text)); }},
      stepper_);
  quantity->setObjectName(QStringLiteral("cartLineQuantity"));
  quantity->setFixedWidth(70);
  if (quantity->lineEdit()) quantity->lineEdit()->setAlignment(Qt::AlignCenter);
  auto* plus = new SVIconButton(
      QStringLiteral("add"), [&state, index] { state.incrementLine(index); },
      svT(this, QStringLiteral("Increase")), stepper_);
  plus->setObjectName(QStringLiteral("cartLineIncrease"));
  steps->addWidget(minus);
  steps->addWidget(quantity);
  steps->addWidget(plus);
  stepper_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

  // Works like the quantity: submitted, read by readNumber() and sent on under this tile's index.
  rate_ = new SVInput(
      {.text = rateFieldText(line.unitPrice),
       .label = svT(this, QStringLiteral("Rate")),
       .validator = decimalValidator(this),
       .onSubmitted = [&state,
                       index](const QString& text) { state.updateLinePrice(index, readNumber(text)); }},
      this);
  rate_->setObjectName(QStringLiteral("cartLineRate"));
  remove_ = new SVIconButton(
      QStringLiteral("delete"), [&state, index] { state.removeLine(index); },
      svT(this, QStringLiteral("Remove")), this);
  remove_->setObjectName(QStringLiteral("cartLineRemove"));

  controls_ = new QGridLayout;
  controls_->setContentsMargins(0, 0, 0, 0);
  controls_->setHorizontalSpacing(8);
  controls_->setVerticalSpacing(8);
  column->addLayout(controls_);
  // The real width is not known yet, so one row is only a first guess. Clearing arranged_
  // afterwards makes the first resizeEvent() lay the controls out for certain; otherwise the early
  // return in arrange() would skip it when one row is asked for again.
  arrange(true);
  arranged_ = false;
}

void BillingCartLineTile::arrange(bool oneRow) {
  // Resizing calls this at every step; nothing moves until the width crosses the limit.
  if (arranged_ && oneRow == oneRow_) return;
  arranged_ = true;
  oneRow_ = oneRow;
  // removeWidget() only takes the control out of the grid. It stays a child of its parent and
  // keeps its contents, so a rate being typed survives the switch between the two forms.
  controls_->removeWidget(stepper_);
  controls_->removeWidget(rate_);
  controls_->removeWidget(remove_);
  // One row: stepper, rate, remove, with the spare width going to the rate field in column 1.
  if (oneRow) {
    controls_->addWidget(stepper_, 0, 0);
    controls_->addWidget(rate_, 0, 1);
    controls_->addWidget(remove_, 0, 2);
    controls_->setColumnStretch(0, 0);
    controls_->setColumnStretch(1, 1);
  } else {
    // Two rows: the stepper lies across both columns, and below it the rate takes the spare width
    // beside the remove button.
    controls_->addWidget(stepper_, 0, 0, 1, 2, Qt::AlignLeft);
    controls_->addWidget(rate_, 1, 0);
    controls_->addWidget(remove_, 1, 1);
    // The grid remembers stretches after its widgets have moved, so both forms set columns 0 and 1
    // explicitly. Without this the previous form's stretch would stay in force.
    controls_->setColumnStretch(0, 1);
    controls_->setColumnStretch(1, 0);
  }
  controls_->setColumnStretch(2, 0);
}

void BillingCartLineTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Compares the room left between the two paddings, not the whole tile; exactly kOneRowWidth
  // still gives one row.
  arrange(width() - 2 * kPadding >= kOneRowWidth);
}

// ---- Checkout --------------------------------------------------------------------------

BillingCheckoutPanel::BillingCheckoutPanel(BillingWorkspaceState& state, std::function<void()> addCustomer,
                                           std::function<void()> save, QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("checkoutPanel"));
  // Read once for the search hint and the add button, which keep this wording for the panel's
  // lifetime. Only the "none found" text in refresh() asks for it again.
  const QString party = state_.partyLabel();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(boldLabel(svT(this, QStringLiteral("Bill")), 18, this));

  customerSearch_ = new SVInput({.hint = svT(this, QStringLiteral("Search ") + party),
                                 .prefixIcon = QStringLiteral("search"),
                                 .suffixIcon = QStringLiteral("person_add"),
                                 .onChanged = [this](const QString& text) { state_.searchCustomers(text); }},
                                this);
  customerSearch_->setObjectName(QStringLiteral("customerSearch"));
  column->addWidget(customerSearch_);
  auto* add = new SVButton(svT(this, QStringLiteral("Add ") + party), std::move(addCustomer),
                           {.variant = SVButtonVariant::ghost, .icon = QStringLiteral("person_add")}, this);
  add->setObjectName(QStringLiteral("addCustomerButton"));
  column->addWidget(add, 0, Qt::AlignRight);
  customers_ = new QWidget(this);
  customers_->setObjectName(QStringLiteral("customerChips"));
  // Given the widget, the layout installs itself on it and belongs to it. No pointer is kept:
  // refresh() gets it back through customers_->layout(), and the payment chips below are set up
  // the same way.
  new FlowLayout(customers_);
  column->addWidget(customers_);
  column->addWidget(divider());

  // Cart header.
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  QLabel* cartIcon = MaterialIcon::label(QStringLiteral("shopping_cart"), 20, QColor(Qt::white), this);
  cartIcon->setFixedSize(36, 36);
  cartIcon->setAlignment(Qt::AlignCenter);
  cartIcon->setStyleSheet(QStringLiteral("background: #2563EB; border-radius: 8px;"));
  header->addWidget(cartIcon);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(boldLabel(svT(this, QStringLiteral("Selected items")), 15, this));
  cartCount_ = new QLabel(this);
  cartCount_->setObjectName(QStringLiteral("cartCount"));
  cartCount_->setStyleSheet(QStringLiteral("color: #64748B;"));
  titles->addWidget(cartCount_);
  header->addLayout(titles, 1);
  // Blank until refreshAmounts() fills it.
  cartTotal_ = boldLabel(QString(), 22, this);
  cartTotal_->setObjectName(QStringLiteral("cartTotal"));
  cartTotal_->setStyleSheet(QStringLiteral("color: #2563EB;"));
  header->addWidget(cartTotal_);
  column->addLayout(header);

  // Holds either the lone empty-cart notice or one tile per cart line in cart order. refreshCart()
  // depends on a tile's place in this layout being the same as its line's index.
  cart_ = new QVBoxLayout;
  cart_->setSpacing(10);
  column->addLayout(cart_);
  column->addWidget(divider());

  discount_ = new SVInput({.label = svT(this, QStringLiteral("Discount")),
                           .prefixIcon = QStringLiteral("discount"),
                           .validator = decimalValidator(this),
                           .onChanged =
                               [this](const QString& text) {
                                 // The text is stored as typed, then just the amounts are redrawn.
                                 // The totals follow each key while the field, the cart tiles and
                                 // the chips are left untouched.
                                 state_.discountText = text;
                                 refreshAmounts();
                               }},
                          this);
  discount_->setObjectName(QStringLiteral("discountField"));
  column->addWidget(discount_);
  methods_ = new QWidget(this);
  methods_->setObjectName(QStringLiteral("paymentChips"));
  new FlowLayout(methods_);
  column->addWidget(methods_);

  // One container for the due date, the notes and the notice, so refresh() can show or hide the
  // three together.
  credit_ = new QWidget(this);
  credit_->setObjectName(QStringLiteral("creditFields"));
  auto* creditColumn = new QVBoxLayout(credit_);
  creditColumn->setContentsMargins(0, 0, 0, 0);
  creditColumn->setSpacing(10);
  // The due date and the notes go straight into the state as text and redraw nothing, unlike the
  // discount.
  dueDate_ = new SVInput({.label = svT(this, QStringLiteral("Due date (YYYY-MM-DD)")),
                          .prefixIcon = QStringLiteral("calendar_month"),
                          .onChanged = [this](const QString& text) { state_.dueDateText = text; }},
                         credit_);
  dueDate_->setObjectName(QStringLiteral("dueDateField"));
  creditColumn->addWidget(dueDate_);
  notes_ = new SVInput({.label = svT(this, QStringLiteral("Notes")),
                        .maxLines = 4,
                        .minLines = 3,
                        .onChanged = [this](const QString& text) { state_.notesText = text; }},
                       credit_);
  notes_->setObjectName(QStringLiteral("notesField"));
  creditColumn->addWidget(notes_);
  auto* notice = new QLabel(
      svT(this, QStringLiteral("Credit invoice will be saved as outstanding and added to customer ledger.")),
      credit_);
  notice->setObjectName(QStringLiteral("creditNotice"));
  notice->setWordWrap(true);
  notice->setStyleSheet(
      QStringLiteral("background: #FFFBEB; border: 1px solid #FCD34D; border-radius: 8px; "
                     "padding: 8px; color: #92400E;"));
  creditColumn->addWidget(notice);
  column->addWidget(credit_);

  // Filled by refreshAmounts(), which clears and rebuilds its rows each time.
  amounts_ = new QVBoxLayout;
  amounts_->setSpacing(4);
  column->addLayout(amounts_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("billingError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: #EF4444;"));
  column->addWidget(error_);
  save_ = new SVButton(svT(this, QStringLiteral("Save offline invoice")), std::move(save),
                       {.icon = QStringLiteral("receipt_long"), .fullWidth = true}, this);
  save_->setObjectName(QStringLiteral("saveInvoiceButton"));
  column->addWidget(save_);
  column->addStretch(1);
}

void BillingCheckoutPanel::refresh() {
  // Customers. The search field shows the state's query (the quick dialog clears it);
  // setting it is no edit, so it searches nothing by itself.
  if (customerSearch_->text() != state_.customerSearchText)
    customerSearch_->setText(state_.customerSearchText);
  QLayout* chips = customers_->layout();
  clearLayout(chips);
  if (state_.customers().isEmpty()) {
    auto* none = new QLabel(
        svT(this, QStringLiteral("No local ") + state_.partyLabel() + QStringLiteral(" found.")), customers_);
    none->setObjectName(QStringLiteral("noCustomers"));
    none->setStyleSheet(QStringLiteral("color: #64748B;"));
    chips->addWidget(none);
  }
  // Does nothing for an empty list. There is no early return above, as the catalogue has, because
  // the cart, payment and amounts still have to be refreshed.
  for (const LocalCustomer& customer : state_.customers()) {
    QPushButton* button =
        chip(customerChipText(customer), state_.selectedCustomerId() == customer.localId, customers_);
    button->setObjectName(QStringLiteral("customerChip"));
    button->setProperty("customerId", customer.localId);
    // Copied for the callback, since `customer` refers into the state's list and that list may
    // have changed by the time of the click.
    const QString id = customer.localId;
    connect(button, &QPushButton::clicked, this, [this, id] { state_.selectCustomer(id); });
    chips->addWidget(button);
  }

  // Cart.
  const QList<BillingCartLine>& cart = state_.cart();
  cartCount_->setText(cart.isEmpty() ? svT(this, QStringLiteral("No product selected yet"))
                                     : svT(this, cartCountText(cart)));
  refreshCart();

  // Payment.
  QLayout* methods = methods_->layout();
  clearLayout(methods);
  // A method that is not enabled gets no chip at all, rather than a disabled one.
  for (const LocalPaymentMethod method : state_.enabledPaymentMethods()) {
    QPushButton* button = chip(paymentLabel(method), state_.selectedPaymentMethod() == method, methods_);
    button->setObjectName(QStringLiteral("paymentChip_") + enumName(method));
    connect(button, &QPushButton::clicked, this, [this, method] { state_.selectPaymentMethod(method); });
    methods->addWidget(button);
  }
  // Hiding the fields does not clear them: the texts stay in the state and are there again when
  // credit is chosen once more.
  credit_->setVisible(state_.selectedPaymentMethod() == LocalPaymentMethod::credit);
  // Written only when they differ. While the user types, field and state already agree, and
  // setting the same text again would disturb the cursor. A difference means the state was changed
  // from elsewhere, and then the state wins.
  if (discount_->text() != state_.discountText) discount_->setText(state_.discountText);
  if (dueDate_->text() != state_.dueDateText) dueDate_->setText(state_.dueDateText);
  if (notes_->text() != state_.notesText) notes_->setText(state_.notesText);

  refreshAmounts();
  error_->setVisible(state_.errorText().has_value());
  error_->setText(state_.errorText().value_or(QString()));
  // The button shows its busy look and the "Saving" caption from the same flag, so both go back
  // together when saving ends, whether it worked or not.
  save_->setLoading(state_.isSaving());
  save_->setLabel(
      svT(this, state_.isSaving() ? QStringLiteral("Saving") : QStringLiteral("Save offline invoice")));
}

// Brings the tiles from shownLines_, the cart as last drawn, to the cart as it is now. An empty
// cart gets the notice; otherwise the notice goes, differing tiles are replaced, missing ones are
// appended and surplus ones are dropped from the end.
void BillingCheckoutPanel::refreshCart() {
  const QList<BillingCartLine>& cart = state_.cart();
  if (cart.isEmpty()) {
    // The notice is already up, so there is nothing to redraw.
    if (emptyCart_ != nullptr) return;
    clearLayout(cart_);
    // Forgotten along with the tiles. If the same item came back with the same quantity and rate,
    // a leftover entry would match it and the loop below would skip making its tile.
    shownLines_.clear();
    emptyCart_ =
        new SVEmptyState(QStringLiteral("shopping_cart"), svT(this, QStringLiteral("Cart is empty.")),
                         svT(this, QStringLiteral("Add items from the list to create a bill.")), this);
    emptyCart_->setObjectName(QStringLiteral("emptyCart"));
    cart_->addWidget(emptyCart_);
    return;
  }
  if (emptyCart_ != nullptr) {
    // The notice sits at index 0, where the first tile belongs, so it has to leave before the
    // loop. The pointer is reset too, because a non-null value is what says the notice is on show.
    clearLayout(cart_);
    emptyCart_ = nullptr;
  }
  // Only a tile whose line changed (or moved) is made anew: the others keep what is
  // typed in them, so a refused quantity or rate stays in its field beside the error.
  const auto same = [](const BillingCartLine& a, const BillingCartLine& b) {
    // These are the values that decide whether a tile is kept. A change in another field of the
    // line, such as the name, does not rebuild it.
    return a.item.id == b.item.id && a.item.itemType == b.item.itemType && a.quantity == b.quantity &&
           a.unitPrice == b.unitPrice;
  };
  for (int index = 0; index < cart.size(); ++index) {
    // Removing A from A, B, C leaves B, C: index 0 held A and now has B, index 1 held B and now
    // has C, so both are remade with their new index, and the third tile is dropped after the
    // loop. Changing only B's quantity remakes index 1 alone.
    if (index < shownLines_.size() && same(shownLines_.at(index), cart.at(index))) continue;
    auto* tile = new BillingCartLineTile(state_, index, this);
    // A tile already stands at this index: the new one takes its place and the old item, returned
    // by replaceWidget(), is disposed of. Otherwise the index equals the count, and appending
    // keeps the order.
    if (index < cart_->count()) {
      dropItem(cart_->replaceWidget(cart_->itemAt(index)->widget(), tile));
    } else {
      cart_->addWidget(tile);
    }
  }
  while (cart_->count() > cart.size()) dropItem(cart_->takeAt(cart_->count() - 1));
  // Last, since the loop needs the previous drawing to compare with. It is a copy by value, so
  // later changes to the state's cart do not show up in it.
  shownLines_ = cart;
}

// Runs from refresh() and on each edit of the discount. It touches no input field, so it can run
// in the middle of typing.
void BillingCheckoutPanel::refreshAmounts() {
  // Both this headline figure and the Total row at the bottom come from state_.total(), so they
  // agree.
  cartTotal_->setText(money(state_.total()));
  clearLayout(amounts_);
  amounts_->addWidget(
      amountRow(QStringLiteral("Subtotal"), state_.subtotal(), false, QStringLiteral("amountSubtotal")));
  amounts_->addWidget(
      amountRow(QStringLiteral("GST"), state_.gstAmount(), false, QStringLiteral("amountGst")));
  // One small row per entry under the GST sum, none for an empty breakdown. An entry with rate 18,
  // taxable 100 and tax 18 shows "GST 18%" with the 100 in brackets on the left and the 18 on the
  // right. The number of rows varies with the cart, which is why the rows are rebuilt rather than
  // updated.
  for (const GstBreakdownEntry& entry : state_.gstBreakdown()) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("amountGstRate"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label =
        new QLabel(svT(this, QStringLiteral("GST ") + gstRateText(entry.rate) + QStringLiteral("% (") +
                                 money(entry.taxable) + QStringLiteral(")")),
                   row);
    auto* tax = new QLabel(money(entry.tax), row);
    for (QLabel* small : {label, tax})
      small->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    line->addWidget(label, 1);
    line->addWidget(tax);
    amounts_->addWidget(row);
  }
  // Shows the amount the state works out, not the text in the discount field.
  amounts_->addWidget(
      amountRow(QStringLiteral("Discount"), state_.discount(), false, QStringLiteral("amountDiscount")));
  amounts_->addWidget(
      amountRow(QStringLiteral("Total"), state_.total(), true, QStringLiteral("amountTotal")));
}
