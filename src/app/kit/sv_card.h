#pragma once

#include <QWidget>

#include <functional>
#include <optional>

enum class SVCardVariant { standard, compact, elevated };

struct SVCardOptions {
  SVCardVariant variant = SVCardVariant::standard;
  std::function<void()> onTap;  // empty: the card does not react to taps
  std::optional<int> padding;   // default 12 for compact, 16 otherwise
  std::optional<int> width;
  std::optional<int> height;
  std::optional<int> cornerRadius;  // default 8
};

// A white box with a light border holding one child.
class SVCard : public QWidget {
  Q_OBJECT

 public:
  explicit SVCard(QWidget* child, SVCardOptions options = {}, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  SVCardVariant variant() const { return options_.variant; }
  int padding() const;
  int cornerRadius() const { return options_.cornerRadius.value_or(8); }
  bool isTappable() const { return static_cast<bool>(options_.onTap); }
  // The box itself; an elevated card keeps room around it for its shadow.
  QRect boxRect() const;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QMargins shadowMargins() const;
  void activate();

  QWidget* child_;
  SVCardOptions options_;
  bool pressed_ = false;
  bool hovered_ = false;
};
