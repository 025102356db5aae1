#pragma once

#include <QPushButton>

#include <functional>

// A 44 × 44 round outlined button showing one icon, with a tooltip; disabled without
// an action.
class SVIconButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int kSize = 44;
  static constexpr int kIconSize = 20;

  SVIconButton(const QString& icon, std::function<void()> action, const QString& tooltip,
               QWidget* parent = nullptr);

  QString iconName() const { return icon_; }
  QSize sizeHint() const override { return {kSize, kSize}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  std::function<void()> action_;
};
