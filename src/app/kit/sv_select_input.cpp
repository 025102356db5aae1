/*
 * Puts a combo box inside an outlined frame and ties its rows to a list of QVariant items by
 * index. shownIndex_ holds the last accepted row: the constructor takes it from the initial
 * selection, chosen() moves it, and selectedItem() reads it.
 */
#include "app/kit/sv_select_input.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "app/kit/pos_theme.h"
#include "app/kit/sv_input_frame.h"

namespace {

bool isEmptyChoice(const QVariant& item) { return !item.isValid() || item.isNull(); }

}  // namespace

SVSelectInput::SVSelectInput(const QList<QVariant>& items, const QVariant& selected, const QString& label,
                             ItemLabel itemLabel, ChangeAction onChanged, QWidget* parent)
    : QWidget(parent), items_(items), onChanged_(std::move(onChanged)) {
  combo_ = new QComboBox;
  combo_->setObjectName(QStringLiteral("svSelectCombo"));
  combo_->setFrame(false);
  combo_->setFont(posFont(15, QFont::Normal));
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(4);
  QPalette palette = combo_->palette();
  palette.setColor(QPalette::Button, Qt::transparent);
  palette.setColor(QPalette::ButtonText, PosColors::color(PosColors::text));
  combo_->setPalette(palette);
  for (const QVariant& item : items_) combo_->addItem(itemLabel ? itemLabel(item) : item.toString());
  // A selection that is not in the list gives -1, so the field starts out empty.
  if (!isEmptyChoice(selected)) shownIndex_ = static_cast<int>(items_.indexOf(selected));
  // Needed even for -1, because a combo box makes its first added entry current by itself.
  combo_->setCurrentIndex(shownIndex_);
  // activated comes from the user's choice only, so setCurrentIndex() in the code does not call
  // chosen().
  connect(combo_, &QComboBox::activated, this, &SVSelectInput::chosen);

  frame_ = new SVInputFrame(
      label, combo_, [this] { return combo_->currentIndex() >= 0; }, this);
  frame_->setSuffixIcon(QStringLiteral("arrow_drop_down"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusProxy(combo_);
}

QVariant SVSelectInput::selectedItem() const {
  if (shownIndex_ < 0 || shownIndex_ >= items_.size()) return {};
  return items_.at(shownIndex_);
}

void SVSelectInput::chosen(int index) {
  if (index < 0 || index >= items_.size() || isEmptyChoice(items_.at(index))) {
    // Nothing was chosen: the field keeps showing what it showed.
    combo_->setCurrentIndex(shownIndex_);
    return;
  }
  // Stored before the action runs, so an action that asks selectedItem() gets the new item.
  shownIndex_ = index;
  frame_->refresh();
  if (onChanged_) onChanged_(items_.at(index));
}
