#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

// The outlined box shared by the text and the select field: white fill, a light border
// that turns primary on focus, and the label resting inside the empty field or floating
// on the top border once the field has focus or content.
class SVInputFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLabelRoom = 7;  // above the border, for the floating label
  static constexpr int kPaddingX = 14;
  static constexpr int kPaddingY = 15;
  static constexpr int kMinimumHeight = 54;

  SVInputFrame(const QString& label, QWidget* editor, std::function<bool()> hasContent,
               QWidget* parent = nullptr);

  void setPrefixIcon(const QString& icon);
  void setSuffixIcon(const QString& icon);
  void setAlignEditorTop(bool top);
  // Call when the content changed: the label may float or rest.
  void refresh();
  QWidget* editor() const { return editor_; }
  bool labelFloats() const;
  bool hasFocusWithin() const;
  // The outline, below the room kept for the floating label.
  QRectF outlineRect() const;

 signals:
  void labelFloatChanged(bool floats);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString label_;
  QWidget* editor_;
  std::function<bool()> hasContent_;
  QHBoxLayout* row_;
  QWidget* prefix_ = nullptr;
  QWidget* suffix_ = nullptr;
  bool lastFloat_ = false;
};
