#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class SVInputFrame;

// The kit's drop-down field, over items of any type carried in QVariant. It lists one
// entry per item by the item-label function; choosing an entry calls the change action
// with the item, and an empty choice (a null item) is ignored.
class SVSelectInput : public QWidget {
  Q_OBJECT

 public:
  using ItemLabel = std::function<QString(const QVariant&)>;
  using ChangeAction = std::function<void(const QVariant&)>;

  SVSelectInput(const QList<QVariant>& items, const QVariant& selected, const QString& label,
                ItemLabel itemLabel, ChangeAction onChanged, QWidget* parent = nullptr);

  // The same over a typed list: the item type must be known to QVariant.
  template <typename T>
  static SVSelectInput* create(const QList<T>& items, const std::optional<T>& selected, const QString& label,
                               std::function<QString(const T&)> itemLabel,
                               std::function<void(const T&)> onChanged, QWidget* parent = nullptr) {
    QList<QVariant> values;
    values.reserve(items.size());
    for (const T& item : items) values.append(QVariant::fromValue(item));
    return new SVSelectInput(
        values, selected ? QVariant::fromValue(*selected) : QVariant(), label,
        [itemLabel](const QVariant& value) { return itemLabel(value.value<T>()); },
        [onChanged](const QVariant& value) {
          if (onChanged) onChanged(value.value<T>());
        },
        parent);
  }

  QComboBox* comboBox() const { return combo_; }
  SVInputFrame* frame() const { return frame_; }
  QVariant selectedItem() const;

 private:
  void chosen(int index);

  QList<QVariant> items_;
  ChangeAction onChanged_;
  QComboBox* combo_;
  SVInputFrame* frame_;
  int shownIndex_ = -1;
};
