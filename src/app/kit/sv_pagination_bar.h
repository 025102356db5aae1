#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class SVIconButton;

struct SVPaginationBarOptions {
  QString summary;
  std::function<void()> onPrevious;  // empty: the left arrow is disabled
  std::function<void()> onNext;      // empty: the right arrow is disabled
  QString previousTooltip;
  QString nextTooltip;
};

// A row: the summary filling it, then the previous and the next arrow.
class SVPaginationBar : public QWidget {
  Q_OBJECT

 public:
  explicit SVPaginationBar(SVPaginationBarOptions options, QWidget* parent = nullptr);

  QLabel* summaryLabel() const { return summary_; }
  SVIconButton* previousButton() const { return previous_; }
  SVIconButton* nextButton() const { return next_; }

 private:
  QLabel* summary_;
  SVIconButton* previous_;
  SVIconButton* next_;
};
