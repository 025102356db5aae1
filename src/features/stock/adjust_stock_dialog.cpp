/*
 * Builds a form for changing one product's stock by hand and turns what was entered into a draft.
 * The direction is fixed at construction and picks both the title and the starting reason.
 * Quantity and notes stay in their inputs until asked for, while a chosen reason is copied into a
 * member at once. draft() joins them, so it has to run while the dialog still exists.
 */
#include "features/stock/adjust_stock_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"

// reason_ gets its starting value before the select is built, because the select takes it as its
// initial choice. A user who never touches the list therefore submits "damage" or "purchase".
AdjustStockDialog::AdjustStockDialog(const StockListItem& item, bool reduce, QWidget* parent)
    : QDialog(parent),
      reduce_(reduce),
      reason_(reduce ? QStringLiteral("damage") : QStringLiteral("purchase")) {
  setObjectName(QStringLiteral("adjustStockDialog"));
  // The title is shown as written in every language.
  const QString title = reduce ? QStringLiteral("Reduce stock") : QStringLiteral("Add stock");
  setWindowTitle(title);
  const QWidget* window = parent != nullptr ? parent->window() : nullptr;
  // A window of 480 or wider, or no parent at all, gives a width of 420. Narrower windows leave 24
  // in total at the sides: 360 gives 336, while 290 gives the floor of 280.
  if (window == nullptr || window->width() >= 480) {
    setFixedWidth(420);
  } else {
    setFixedWidth(std::max(280, window->width() - 24));
  }

  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  heading->setFont(posFont(PosTextStyle::titleLarge));
  layout->addWidget(heading);

  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(12);
  auto* name = new QLabel(item.name, body);
  name->setObjectName(QStringLiteral("adjustProductName"));
  name->setFont(posFont(PosTextStyle::titleSmall));
  bodyLayout->addWidget(name);
  // The validator limits the characters, not the form of the number: an empty field can be
  // accepted too, and the text goes into the draft as typed.
  quantity_ = new SVInput(
      {.label = QStringLiteral("Quantity"),
       .validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this)},
      body);
  quantity_->setObjectName(QStringLiteral("adjustQuantity"));
  bodyLayout->addWidget(quantity_);
  QList<QVariant> reasons;
  for (const QString& code : stock_rules::adjustmentReasons()) reasons << code;
  // The select works on the reason codes and shows their labels, so reason_ holds a code and never
  // the displayed text.
  auto* reasonSelect = new SVSelectInput(
      reasons, reason_, QStringLiteral("Reason"),
      [](const QVariant& code) { return stock_rules::reasonLabel(code.toString()); },
      [this](const QVariant& code) { reason_ = code.toString(); }, body);
  reasonSelect->setObjectName(QStringLiteral("adjustReason"));
  bodyLayout->addWidget(reasonSelect);
  notes_ = new SVInput({.label = QStringLiteral("Notes")}, body);
  notes_->setObjectName(QStringLiteral("adjustNotes"));
  bodyLayout->addWidget(notes_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout();
  actions->addStretch();
  auto* cancel = new SVButton(
      svT(parent, QStringLiteral("Cancel")), [this] { reject(); }, {.variant = SVButtonVariant::ghost}, this);
  cancel->setObjectName(QStringLiteral("adjustCancel"));
  auto* update = new SVButton(
      svT(parent, QStringLiteral("Update")), [this] { accept(); }, {}, this);
  update->setObjectName(QStringLiteral("adjustUpdate"));
  actions->addWidget(cancel);
  actions->addWidget(update);
  layout->addLayout(actions);
}

StockAdjustmentDraft AdjustStockDialog::draft() const {
  return StockAdjustmentDraft::fromInput(quantity_->text(), reduce_, reason_, notes_->text());
}
