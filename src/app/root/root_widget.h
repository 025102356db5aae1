#pragma once

#include <QPointer>
#include <QWidget>

class RootServices;
class RootState;

// Shows the screen the root state chooses, one at a time. A new screen key builds a new
// screen and cross-fades from the old one; the same key keeps the screen as it is.
class RootWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int crossFadeMilliseconds = 300;

  RootWidget(RootState& state, RootServices& services, QWidget* parent = nullptr);

  QWidget* currentScreen() const { return current_; }
  QString currentKey() const { return currentKey_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showChosenScreen();
  QWidget* buildScreen();
  void fadeOut(QWidget* old);

  RootState& state_;
  RootServices& services_;
  QPointer<QWidget> current_;
  QString currentKey_;
};
