#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

class ElidedLabel;
class QPlainTextEdit;
class QValidator;
class SVInputFrame;

struct SVInputOptions {
  QString text;  // the starting text
  QString label;
  QString hint;
  QString help;  // under the field, on up to two lines
  QString prefixIcon;
  QString suffixIcon;
  int maxLines = 1;  // above 1 the field takes several lines and grows with them
  int minLines = 1;
  QLineEdit::EchoMode echoMode = QLineEdit::Normal;
  QValidator* validator = nullptr;  // filters what may be typed (single line)
  QString inputMask;
  int maxLength = 0;  // 0: no limit
  bool autofocus = false;
  std::function<void(const QString&)> onChanged;    // every edit
  std::function<void(const QString&)> onSubmitted;  // Enter in a single-line field
};

// The kit's outlined text field. It is always enabled and validates nothing itself.
class SVInput : public QWidget {
  Q_OBJECT

 public:
  explicit SVInput(SVInputOptions options = {}, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);

  // Exactly one of the two is set, after the maximum lines.
  QLineEdit* lineEdit() const { return lineEdit_; }
  QPlainTextEdit* textEdit() const { return textEdit_; }
  QWidget* editor() const;
  SVInputFrame* frame() const { return frame_; }
  ElidedLabel* helpLabel() const { return help_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void textChanged();
  void fitLines();
  void showHint(bool floats);

  SVInputOptions options_;
  QLineEdit* lineEdit_ = nullptr;
  QPlainTextEdit* textEdit_ = nullptr;
  SVInputFrame* frame_;
  ElidedLabel* help_ = nullptr;
  bool focusedOnce_ = false;
  bool settingText_ = false;
};
