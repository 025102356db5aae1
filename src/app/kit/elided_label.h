#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

// A text on at most a given number of lines, wrapped at words and cut with an ellipsis
// on the last line, as the kit's labels are. QLabel can neither elide nor cap lines.
class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  ElidedLabel(const QString& text, const QFont& font, const QColor& color, int maxLines = 1,
              QWidget* parent = nullptr);

  // The lines the text takes in the width: wrapped, at most maxLines, the last one cut.
  static QStringList layoutLines(const QString& text, const QFont& font, int width, int maxLines);

  void setText(const QString& text);
  QString text() const { return text_; }
  void setColor(const QColor& color);
  void setAlignment(Qt::Alignment alignment);
  // Height of one line in pixels; the font's own when not set.
  void setLineHeight(int pixels);
  QStringList shownLines() const { return layoutLines(text_, font_, contentsRect().width(), maxLines_); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int lineHeight() const;

  QString text_;
  QFont font_;
  QColor color_;
  int maxLines_;
  int lineHeight_ = 0;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};
