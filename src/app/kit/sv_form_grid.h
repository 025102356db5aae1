#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

// Lays its items out two per row, each (width − spacing) / 2 wide, when the width holds
// two minimum columns and the spacing; else one column. Rows and columns are the
// spacing apart, with nothing after the last row.
class FormGridLayout : public QLayout {
 public:
  FormGridLayout(int minColumnWidth, int spacing, QWidget* parent = nullptr);
  ~FormGridLayout() override;

  int columnsFor(int width) const;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

 private:
  int arrange(const QRect& rect, bool apply) const;
  static int itemHeight(QLayoutItem* item, int width);

  QList<QLayoutItem*> items_;
  int minColumnWidth_;
  int gap_;
};

class SVFormGrid : public QWidget {
  Q_OBJECT

 public:
  explicit SVFormGrid(const QList<QWidget*>& children, int minColumnWidth = 300, int spacing = 16,
                      QWidget* parent = nullptr);

  int columnCount() const;
  FormGridLayout* gridLayout() const { return layout_; }

 private:
  FormGridLayout* layout_;
};
