/*
 * Shows a planned inventory import as table rows or phone cards, so that categories and actions
 * can be changed before it is saved. plan_ is the single source of what is drawn: a choice in a
 * select goes through replaceItem(), which stores a changed plan and queues rebuild(), and
 * rebuild() discards the body and draws it again, including the state of the save button. The
 * selects find their item by its index in the plan, so the item order must not change while they
 * are on screen. Nothing is imported here; the dialog just accepts or rejects.
 */
#include "features/stock/import_preview_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/storvella_responsive.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/beside_or_below.h"
#include "core/support/format_routines.h"

namespace {

// The light colours are backgrounds for refused and duplicate items; amber marks a duplicate's
// icon, border and status text on a card. All are opaque, so nothing is lost when QColor::name()
// later writes them without their alpha.
constexpr QRgb amber = 0xFFB45309;
constexpr QRgb lightRed = 0xFFFEF2F2;
constexpr QRgb lightAmber = 0xFFFFFBEB;

// The "file" labels belong to values repeated inside the imported file, the plain ones to matches
// with an existing product. The last case leaves the switch for the final return, so there is a
// result on every path and no default that would hide a newly added type from compiler warnings.
QString duplicateLabel(InventoryDuplicateType type) {
  switch (type) {
    case InventoryDuplicateType::barcode: return QStringLiteral("barcode");
    case InventoryDuplicateType::sku: return QStringLiteral("SKU");
    case InventoryDuplicateType::productName: return QStringLiteral("name");
    case InventoryDuplicateType::importBarcode: return QStringLiteral("file barcode");
    case InventoryDuplicateType::importSku: return QStringLiteral("file SKU");
    case InventoryDuplicateType::importProductName: break;
  }
  return QStringLiteral("file name");
}

// Uses the same pattern as duplicateLabel(): createNew falls out of the switch to the final
// return.
QString actionName(InventoryImportAction action) {
  switch (action) {
    case InventoryImportAction::updateExisting: return QStringLiteral("Update Existing");
    case InventoryImportAction::skip: return QStringLiteral("Skip");
    case InventoryImportAction::createNew: break;
  }
  return QStringLiteral("Create New");
}

// A width of 0 means no fixed width, which leaves the size to the layout; the cards and the status
// column use this.
QLabel* fixedLabel(const QString& text, int width, QWidget* parent, QRgb colour = PosColors::heading,
                   bool bold = false, bool wrap = false) {
  auto* label = new QLabel(text, parent);
  if (width > 0) label->setFixedWidth(width);
  label->setWordWrap(wrap);
  label->setStyleSheet(
      QStringLiteral("color: %1; %2")
          .arg(QColor::fromRgba(colour).name(), bold ? QStringLiteral("font-weight: 600;") : QString()));
  return label;
}

// Wide enough for the longest of its choices ("Update Existing", "Food & Beverage"), and
// never narrower than `least`: the frame's own room around the field plus that text. The
// width depends on the choices only, so the columns of all rows line up.
constexpr int kStatusMinimumWidth = 180;

// Polishing comes first so that the font measured is the one the style sheet sets. The frame is
// the difference between the two size hints, and one average character is added as slack. With
// hints of 140 and 120, a longest text of 160 and an average of 7, the result is 20 + 160 + 7 =
// 187; a longest text of 90 gives 117, which a `least` of 150 raises to 150.
int selectWidth(SVSelectInput* select, int least) {
  select->ensurePolished();
  QComboBox* combo = select->comboBox();
  combo->ensurePolished();
  int longest = 0;
  for (int i = 0; i < combo->count(); ++i)
    longest = std::max(longest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
  const int frame = select->sizeHint().width() - combo->sizeHint().width();
  return std::max(least, frame + longest + combo->fontMetrics().averageCharWidth());
}

// At most two lines: the text starts at the top so the cut falls between lines.
void limitToTwoLines(QLabel* label) {
  // With a line spacing of 18 the label can be 36 high at most; text beyond that is cut without an
  // ellipsis.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2);
}

}  // namespace

// Explains duplicates first, and a category that was not matched only when there are none. A
// barcode found on product Milk together with an SKU repeated from row 7 reads "barcode match:
// Milk - file SKU repeats row 7". An empty result means there is nothing to report. item.error is
// not looked at, so callers must put it ahead of this text.
QString importStatusText(const InventoryImportItem& item) {
  if (!item.duplicates.isEmpty()) {
    QStringList parts;
    for (const InventoryDuplicateMatch& match : item.duplicates) {
      parts << (match.existingProduct
                    ? duplicateLabel(match.type) + QStringLiteral(" match: ") + match.existingProduct->name
                    : duplicateLabel(match.type) + QStringLiteral(" repeats row ") +
                          QString::number(match.rowNumber.value_or(0)));
    }
    return parts.join(QStringLiteral(" - "));
  }
  if (!item.draft.categoryMatched) {
    return QStringLiteral("Category mapped from \"") + item.draft.categoryText + u'"';
  }
  return {};
}

ImportPreviewDialog::ImportPreviewDialog(InventoryImportPlan plan, QStringList categories, QWidget* parent)
    : QDialog(parent), plan_(std::move(plan)), categories_(std::move(categories)) {
  setObjectName(QStringLiteral("importPreviewDialog"));
  setWindowTitle(svT(parent, QStringLiteral("Import preview")));
  // The size follows the parent's window, or 1280 by 720 without a parent, within fixed bounds. A
  // window of 1000 by 800 gives 968 by 620; one of 1280 by 720 gives 1120 by 540, as the width of
  // 1248 is clamped.
  const QWidget* window = parent != nullptr ? parent->window() : nullptr;
  const QSize area = window != nullptr ? window->size() : QSize(1280, 720);
  resize(std::clamp(area.width() - 32, 320, 1120), std::clamp(area.height() - 180, 320, 680));

  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(svT(parent, QStringLiteral("Import preview")), this);
  title->setFont(posFont(PosTextStyle::titleLarge));
  layout->addWidget(title);
  // body_ keeps its layout for the dialog's lifetime; rebuild() empties and refills it, while the
  // title and the buttons outside it stay.
  body_ = new QWidget(this);
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body_, 1);

  auto* actions = new QHBoxLayout();
  actions->addStretch();
  auto* cancel = new SVButton(
      svT(parent, QStringLiteral("Cancel")), [this] { reject(); }, {.variant = SVButtonVariant::ghost}, this);
  cancel->setObjectName(QStringLiteral("importCancel"));
  save_ = new SVButton(
      svT(parent, QStringLiteral("Save import")), [this] { accept(); }, {.icon = QStringLiteral("save")},
      this);
  save_->setObjectName(QStringLiteral("saveImport"));
  actions->addWidget(cancel);
  actions->addWidget(save_);
  layout->addLayout(actions);
  // This has to come last: rebuild() needs body_ with its layout, and it enables or disables
  // save_.
  rebuild();
}

// The index must be valid for the current plan. The item list is copied, changed and handed to
// withItems(), whose result becomes the new plan. The plan changes at once but the widgets only
// when the event loop runs, so between the two the screen still shows the old state. The queued
// call is dropped if the dialog is destroyed first.
void ImportPreviewDialog::replaceItem(qsizetype index, const InventoryImportItem& item) {
  QList<InventoryImportItem> items = plan_.items;
  items[index] = item;
  plan_ = plan_.withItems(std::move(items));
  // The choice that asked for this is still inside the widgets being replaced.
  QMetaObject::invokeMethod(
      this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ImportPreviewDialog::rebuild() {
  QLayout* layout = body_->layout();
  // takeAt() hands over the layout item but not its widget, so both are deleted here. Deleting the
  // widget takes its children along, which covers the whole list inside the scroll area.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item->layout();
    delete item;
  }
  const bool mobile = StorvellaResponsive::isMobile(parentWidget() != nullptr ? parentWidget() : this);
  // Five chips fit one line on wide layouts; a phone-width window takes three a line.
  auto* chips = new QWidget(body_);
  auto* chipGrid = new QGridLayout(chips);
  chipGrid->setContentsMargins(0, 0, 0, 0);
  const int perLine = mobile ? 3 : 5;
  // These counts cover the whole plan, also the rows beyond the preview limit.
  const QList<std::pair<QString, qsizetype>> metrics{{QStringLiteral("Rows"), plan_.items.size()},
                                                     {QStringLiteral("Create"), plan_.createRows()},
                                                     {QStringLiteral("Update"), plan_.updateRows()},
                                                     {QStringLiteral("Duplicates"), plan_.duplicateRows()},
                                                     {QStringLiteral("Errors"), plan_.errorRows()}};
  for (int i = 0; i < metrics.size(); ++i) {
    chipGrid->addWidget(metricChip(metrics[i].first, metrics[i].second, chips), i / perLine, i % perLine);
  }
  // The empty column after the last chip takes the spare width, so the chips stay packed on the
  // left.
  chipGrid->setColumnStretch(perLine, 1);
  layout->addWidget(chips);

  if (plan_.items.size() > InventoryImportPlan::kPreviewLimit) {
    auto* note = new QLabel(
        svT(parentWidget(), QStringLiteral("Showing first %1 of %2 rows. All valid rows will be saved.")
                                .arg(InventoryImportPlan::kPreviewLimit)
                                .arg(plan_.items.size())),
        body_);
    note->setObjectName(QStringLiteral("importPreviewNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::color(PosColors::mutedText).name()));
    layout->addWidget(note);
  }

  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("importPreviewRows"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(mobile ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // Created without a parent because setWidget() below makes the scroll area its owner.
  auto* list = new QWidget();
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(mobile ? 8 : 0);
  // The limit bounds how many widgets are built, not what the plan holds. Index i is the same in
  // the list and in plan_.items, because the preview starts at the first item.
  const qsizetype shown = std::min(plan_.items.size(), InventoryImportPlan::kPreviewLimit);
  for (qsizetype i = 0; i < shown; ++i) {
    if (mobile) {
      listLayout->addWidget(previewCard(i, list));
    } else {
      // The divider goes above each row except the first, so none is left hanging at either end.
      if (i > 0) {
        auto* divider = new QFrame(list);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::color(PosColors::border).name()));
        listLayout->addWidget(divider);
      }
      listLayout->addWidget(previewRow(i, list));
    }
  }
  // Takes the height left over by a short list, so its rows stay at the top and are not spread
  // out.
  listLayout->addStretch();
  // 1080 wide, or wider when the selects and the reasons need it: the rows never squeeze
  // their columns over each other, the list scrolls sideways instead.
  if (!mobile) list->setMinimumWidth(std::max(1080, listLayout->minimumSize().width()));
  scroll->setWidget(list);
  layout->addWidget(scroll);
  // The scroll area gets the spare height. Its position is counted from the end because the note
  // above it is optional. The cast holds because the constructor gave body_ a QVBoxLayout.
  qobject_cast<QVBoxLayout*>(layout)->setStretch(layout->count() - 1, 1);
  // Asked again on each rebuild, since a changed action or category produces a new plan.
  save_->setEnabled(plan_.canApply());
}

QWidget* ImportPreviewDialog::metricChip(const QString& label, qsizetype value, QWidget* parent) {
  auto* chip = new QLabel(label + QStringLiteral("  ") + QString::number(value), parent);
  chip->setObjectName(QStringLiteral("importMetric") + label);
  chip->setStyleSheet(
      QStringLiteral("QLabel { background: %1; border-radius: 12px; padding: 4px 12px; "
                     "font-weight: 600; color: %2; }")
          .arg(PosColors::color(PosColors::border).name(), PosColors::color(PosColors::heading).name()));
  return chip;
}

// The select offers the given categories and shows the first one when the item's own is not in the
// list, or an empty string when the list itself is empty.
SVSelectInput* ImportPreviewDialog::categorySelect(qsizetype index, QWidget* parent) {
  const InventoryImportItem& item = plan_.items.at(index);
  QList<QVariant> values;
  for (const QString& category : categories_) values << category;
  const QString shown =
      categories_.contains(item.draft.category) ? item.draft.category : categories_.value(0, QString());
  auto* select = new SVSelectInput(
      values, shown, svT(parentWidget(), QStringLiteral("Category")),
      [](const QVariant& value) { return value.toString(); },
      [this, index](const QVariant& value) {
        // Captures the index and not the item: plan_ is replaced on each change, so a kept
        // reference would dangle. Reading the item again also keeps an action chosen earlier for
        // the same row.
        replaceItem(index, plan_.items.at(index).withCategory(value.toString()));
      },
      parent);
  select->setObjectName(QStringLiteral("importCategory-%1").arg(item.rowNumber));
  // An item with an error keeps its category and action; both selects are shown but locked.
  select->setEnabled(!item.error);
  return select;
}

// The enum values travel through the QVariant as int and are cast back for the label and for the
// change. The list order is the order on screen.
SVSelectInput* ImportPreviewDialog::actionSelect(qsizetype index, QWidget* parent) {
  const InventoryImportItem& item = plan_.items.at(index);
  const QList<QVariant> values{int(InventoryImportAction::updateExisting), int(InventoryImportAction::skip),
                               int(InventoryImportAction::createNew)};
  auto* select = new SVSelectInput(
      values, int(item.action), svT(parentWidget(), QStringLiteral("Action")),
      [](const QVariant& value) { return actionName(static_cast<InventoryImportAction>(value.toInt())); },
      [this, index](const QVariant& value) {
        replaceItem(index,
                    plan_.items.at(index).withAction(static_cast<InventoryImportAction>(value.toInt())));
      },
      parent);
  select->setObjectName(QStringLiteral("importAction-%1").arg(item.rowNumber));
  select->setEnabled(!item.error);
  return select;
}

QWidget* ImportPreviewDialog::previewRow(qsizetype index, QWidget* parent) {
  const InventoryImportItem& item = plan_.items.at(index);
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("inventoryImportPreviewRow-%1").arg(item.rowNumber));
  row->setAttribute(Qt::WA_StyledBackground);
  // An error outranks a duplicate, so an item with both is red. The selector below names this one
  // row, which keeps the background from spreading to the widgets inside it.
  const QRgb background = item.error ? lightRed : !item.duplicates.isEmpty() ? lightAmber : 0xFFFFFFFF;
  row->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }")
                         .arg(row->objectName(), QColor::fromRgba(background).name()));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 6, 8, 6);
  // Each row has its own layout, so the columns line up only because the widths are the same in
  // all rows. The six fixed labels take 568; two selects of at least 150, a status of at least 180
  // and margins of 16 bring a row to 1064 before the gaps between its cells.
  layout->addWidget(fixedLabel(QStringLiteral("#%1").arg(item.rowNumber), 52, row, PosColors::mutedText));
  auto* name = fixedLabel(item.draft.name, 170, row, PosColors::heading, true, true);
  limitToTwoLines(name);
  layout->addWidget(name);
  SVSelectInput* category = categorySelect(index, row);
  category->setFixedWidth(selectWidth(category, 150));
  layout->addWidget(category);
  SVSelectInput* action = actionSelect(index, row);
  action->setFixedWidth(selectWidth(action, 150));
  layout->addWidget(action);
  layout->addWidget(fixedLabel(item.draft.sku, 86, row));
  layout->addWidget(fixedLabel(item.draft.barcode, 110, row));
  layout->addWidget(fixedLabel(money(item.draft.salePrice), 74, row));
  layout->addWidget(fixedLabel(quantityText(item.draft.openingStock), 76, row));
  // An error replaces the duplicate and category text. The width of 0 leaves this column free to
  // take the remaining space.
  auto* status = fixedLabel(item.error.value_or(importStatusText(item)), 0, row,
                            item.error ? PosColors::error : PosColors::mutedText, false, true);
  status->setObjectName(QStringLiteral("importStatus-%1").arg(item.rowNumber));
  // A refusal is read to its end: the row grows instead of cutting it, and the column
  // keeps room for a few words a line (the list scrolls sideways past the window).
  status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status->setMinimumWidth(kStatusMinimumWidth);
  layout->addWidget(status, 1);
  return row;
}

QWidget* ImportPreviewDialog::previewCard(qsizetype index, QWidget* parent) {
  const InventoryImportItem& item = plan_.items.at(index);
  const bool duplicate = !item.duplicates.isEmpty();
  // Icon, colours and border are chosen by the same ranking as in previewRow(): error, then
  // duplicate, then neither. An item whose category was merely mapped counts as neither and keeps
  // the check mark.
  const QRgb colour = item.error ? PosColors::error : duplicate ? amber : PosColors::secondary;
  const QRgb background = item.error ? lightRed : duplicate ? lightAmber : 0xFFFFFFFF;
  const QRgb border = item.error ? PosColors::error : duplicate ? amber : PosColors::border;
  const QString icon = item.error  ? QStringLiteral("error")
                       : duplicate ? QStringLiteral("warning")
                                   : QStringLiteral("check_circle");

  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("inventoryImportPreviewCard-%1").arg(item.rowNumber));
  card->setStyleSheet(
      QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
          .arg(card->objectName(), QColor::fromRgba(background).name(), QColor::fromRgba(border).name()));
  auto* layout = new QVBoxLayout(card);
  auto* top = new QHBoxLayout();
  auto* names = new QVBoxLayout();
  auto* name = fixedLabel(item.draft.name, 0, card, PosColors::heading, true, true);
  limitToTwoLines(name);
  names->addWidget(name);
  names->addWidget(fixedLabel(QStringLiteral("#%1").arg(item.rowNumber), 0, card, PosColors::mutedText));
  top->addLayout(names, 1);
  top->addWidget(MaterialIcon::label(icon, 22, QColor::fromRgba(colour), card), 0, Qt::AlignTop);
  layout->addLayout(top);

  auto* facts = new QHBoxLayout();
  // Trimmed so that a barcode made of spaces shows "-" like an empty one.
  const QString barcode = item.draft.barcode.trimmed();
  facts->addWidget(fixedLabel(svT(parentWidget(), QStringLiteral("Barcode")) + QStringLiteral(": ") +
                                  (barcode.isEmpty() ? QStringLiteral("-") : barcode),
                              0, card, PosColors::mutedText));
  facts->addWidget(fixedLabel(svT(parentWidget(), QStringLiteral("Stock")) + QStringLiteral(": ") +
                                  quantityText(item.draft.openingStock),
                              0, card, PosColors::mutedText));
  facts->addStretch();
  layout->addLayout(facts);
  // Side by side while both fit their longest choice, else one under the other.
  SVSelectInput* category = categorySelect(index, card);
  SVSelectInput* action = actionSelect(index, card);
  // The threshold is the sum of both select widths and the 8 between them, so it must change
  // together with the row spacing set below. Widths of 150 and 130 give 288. The minimum of 0 lets
  // the choices alone decide, as no columns have to line up here.
  auto* selects = new BesideOrBelow(selectWidth(category, 0) + selectWidth(action, 0) + 8, card);
  selects->row()->setSpacing(8);
  selects->row()->addWidget(category, 1);
  selects->row()->addWidget(action, 1);
  layout->addWidget(selects);

  QString statusText = item.error.value_or(importStatusText(item));
  // A card always says something: an item without error, duplicate or mapped category gets this
  // text, where a table row leaves its status blank.
  if (statusText.isEmpty()) statusText = QStringLiteral("Ready to import");
  auto* statusBox = new QWidget(card);
  auto* statusLayout = new QHBoxLayout(statusBox);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  statusLayout->addWidget(MaterialIcon::label(icon, 16, QColor::fromRgba(colour), statusBox), 0,
                          Qt::AlignTop);
  auto* status = fixedLabel(statusText, 0, statusBox, colour, false, true);
  // The same name as in previewRow() stays unique per item, because a build makes either rows or
  // cards.
  status->setObjectName(QStringLiteral("importStatus-%1").arg(item.rowNumber));
  statusLayout->addWidget(status, 1);
  layout->addWidget(statusBox);
  return card;
}
