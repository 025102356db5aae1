/*
 * Builds the whole sheet in its constructor: the product's name on top, then either a short notice
 * or a scrolling list with one entry for each ledger row. The rows are only read while the labels
 * are made, so later movements do not reach an open sheet. Icons, reason, time and quantity texts
 * come from the shared stock rules and theme.
 */
#include "features/stock/stock_history_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "features/stock/stock_rules.h"

StockHistorySheet::StockHistorySheet(const StockListItem& item, const QList<StockLedgerRow>& rows,
                                     QWidget* context)
    : BottomSheet(context) {
  setObjectName(QStringLiteral("stockHistorySheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 12);
  auto* title = new QLabel(item.name, this);
  title->setObjectName(QStringLiteral("historyTitle"));
  title->setFont(posFont(PosTextStyle::titleLarge));
  layout->addWidget(title);
  // With no rows the sheet ends here: the stretch keeps the title and notice at the top, and no
  // scroll area is made.
  if (rows.isEmpty()) {
    auto* none = new QLabel(svT(context, QStringLiteral("No stock movement found.")), this);
    none->setObjectName(QStringLiteral("historyEmpty"));
    layout->addWidget(none);
    layout->addStretch();
    return;
  }
  auto* list = new QWidget(this);
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  // Entries appear in the order given; nothing is sorted here, so the caller decides which
  // movement comes first.
  for (int index = 0; index < rows.size(); ++index) {
    const StockLedgerRow& row = rows.at(index);
    // The divider goes before each entry except the first, so none hangs above or below the list.
    if (index > 0) {
      auto* divider = new QFrame(list);
      divider->setFixedHeight(1);
      divider->setStyleSheet(
          QStringLiteral("background: %1;").arg(PosColors::color(PosColors::border).name()));
      listLayout->addWidget(divider);
    }
    auto* entry = new QWidget(list);
    entry->setObjectName(QStringLiteral("historyRow"));
    auto* entryLayout = new QHBoxLayout(entry);
    entryLayout->setContentsMargins(4, 8, 4, 8);
    // The sign alone picks the icon, its colour and its object name: 5 and 0 both count as added,
    // -3 as removed.
    const bool added = row.quantity >= 0;
    auto* icon =
        MaterialIcon::label(added ? QStringLiteral("add") : QStringLiteral("remove"), 22,
                            PosColors::color(added ? PosColors::secondary : PosColors::error), entry);
    icon->setObjectName(added ? QStringLiteral("historyAddIcon") : QStringLiteral("historyRemoveIcon"));
    entryLayout->addWidget(icon);
    auto* texts = new QVBoxLayout();
    auto* reason = new QLabel(stock_rules::reasonLabel(row.reason), entry);
    reason->setObjectName(QStringLiteral("historyReason"));
    reason->setFont(posFont(PosTextStyle::titleSmall));
    auto* time = new QLabel(stock_rules::historyTimeText(row.date), entry);
    time->setObjectName(QStringLiteral("historyTime"));
    time->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::color(PosColors::mutedText).name()));
    texts->addWidget(reason);
    texts->addWidget(time);
    entryLayout->addLayout(texts, 1);
    auto* quantity = new QLabel(stock_rules::historyQuantityText(row.quantity), entry);
    quantity->setObjectName(QStringLiteral("historyQuantity"));
    quantity->setFont(posFont(PosTextStyle::titleSmall));
    entryLayout->addWidget(quantity);
    listLayout->addWidget(entry);
  }
  // Takes up the spare height when the entries are fewer than the sheet can show, so they stay
  // packed at the top instead of spreading out.
  listLayout->addStretch();
  auto* scroll = new QScrollArea(this);
  // Lets the list follow the width of the scroll area, so the quantities stay at the right edge.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);
}
