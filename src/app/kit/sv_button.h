#pragma once

#include <QPushButton>
#include <QRect>

#include <functional>

class QTimer;

enum class SVButtonVariant { primary, secondary, ghost, danger };

struct SVButtonOptions {
  SVButtonVariant variant = SVButtonVariant::primary;
  QString icon;  // a Material icon name; empty for none
  bool loading = false;
  bool fullWidth = false;
};

// The kit's text button. Without an action, or while loading, it is disabled; loading
// shows a progress ring where the icon would be.
class SVButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString variant READ variantName)

 public:
  enum class Leading { none, icon, ring };

  // Where the row of ring or icon and label sits inside the button.
  struct Content {
    Leading leading = Leading::none;
    QRect leadingRect;  // empty when nothing leads the label
    QRect labelRect;
    QString shownLabel;  // the label as drawn, cut with an ellipsis when it does not fit
  };

  SVButton(const QString& label, std::function<void()> action, SVButtonOptions options = {},
           QWidget* parent = nullptr);

  // A screen flips these while its action runs instead of building a new button.
  void setLoading(bool loading);
  void setLabel(const QString& label);
  // A switch between views marks the current one by its variant.
  void setVariant(SVButtonVariant variant);

  bool isLoading() const { return options_.loading; }
  SVButtonVariant buttonVariant() const { return options_.variant; }
  QString variantName() const;
  Content content() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int horizontalPadding() const;
  int minimumHeight() const;
  QColor foreground() const;
  void updateState();

  QString label_;
  std::function<void()> action_;
  SVButtonOptions options_;
  QTimer* spinTimer_;
  int spinAngle_ = 0;
};
