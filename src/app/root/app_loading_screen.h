#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <optional>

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

  // While the database file is being upgraded: the bar fills to the share done (0 to 1)
  // and a line under it tells what the wait is for. Absent: the moving bar alone.
  void setUpgradeProgress(std::optional<qreal> share);
  std::optional<qreal> upgradeProgress() const { return upgradeProgress_; }
  // The line under the bar ("" when there is none).
  QString upgradeText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation fade_;
  QVariantAnimation progress_;
  std::optional<qreal> upgradeProgress_;
};
