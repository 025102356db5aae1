#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The start-up screen: the product's mark, its name and a line under it fade in, above
// an indeterminate progress bar that keeps moving while the load runs. Fixed English
// texts: the root places no language scope.
class AppLoadingScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int fadeMilliseconds = 800;

  explicit AppLoadingScreen(QWidget* parent = nullptr);

  // Shows the end of the fade at once (pictures of the screen).
  void finishFadeIn();
  qreal fadeOpacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation fade_;
  QVariantAnimation progress_;
};
