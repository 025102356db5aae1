#pragma once

#include <QWidget>

#include "core/reports/report_records.h"

class QBoxLayout;

// A box whose items stand in one row with equal widths from `rowWidth` on, and one under
// the other below it.
class ResponsiveRow final : public QWidget {
  Q_OBJECT

 public:
  explicit ResponsiveRow(int rowWidth, QWidget* parent = nullptr);
  void addItem(QWidget* item);
  bool isRow() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();
  int rowWidth_;
  QBoxLayout* layout_;
  QList<QWidget*> items_;
};

// The dashboard below its period bar: the business overview, then the cards in two
// columns (7 and 5 parts) from 1040 px of width, in one column below that.
class ReportCards final : public QWidget {
  Q_OBJECT

 public:
  ReportCards(const DashboardReport& report, QWidget* translationContext, QWidget* parent = nullptr);
  bool inTwoColumns() const { return twoColumns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool twoColumns);

  QWidget* topProducts_;
  QWidget* dailySales_;
  QWidget* profitLoss_;
  QWidget* credit_;
  QWidget* inventory_;
  QWidget* columns_;
  bool twoColumns_ = false;
  bool arranged_ = false;
};

// A horizontal bar filled to a fraction of its width.
class DailySalesBar final : public QWidget {
  Q_OBJECT

 public:
  explicit DailySalesBar(double fraction, QWidget* parent = nullptr);
  double fraction() const { return fraction_; }
  QSize sizeHint() const override { return {120, 12}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
};
