/*
 * Wraps one editor, a QLineEdit for a single line or a QPlainTextEdit for several, in a frame with
 * an optional help text below. The constructor picks the editor, and the rest of the class
 * branches on which pointer is set. Each change of text runs textChanged(), which refreshes the
 * frame, refits the height and reports the edit unless setText() caused it. The frame signals when
 * its label floats or comes to rest, and showHint() switches the placeholder to match.
 */
#include "app/kit/sv_input.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include "app/kit/elided_label.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_input_frame.h"

namespace {

constexpr int kHelpIndent = 14;  // the help text lines up with the typed text

QFont textFont() { return posFont(15, QFont::Normal); }

// Typed text stands on its own: the frame draws the box behind a see-through editor.
void makeTransparent(QWidget* editor) {
  QPalette palette = editor->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, PosColors::color(PosColors::text));
  palette.setColor(QPalette::PlaceholderText, PosColors::color(PosColors::mutedText));
  editor->setPalette(palette);
  editor->setAutoFillBackground(false);
  editor->setFont(textFont());
  editor->setObjectName(QStringLiteral("svInputEditor"));
}

}  // namespace

SVInput::SVInput(SVInputOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  // The maximum is settled first because it bounds the minimum: a maximum of 0 with a minimum of 3
  // becomes 1 and 1, and 4 with 6 becomes 4 and 4.
  options_.maxLines = std::max(1, options_.maxLines);
  options_.minLines = std::clamp(options_.minLines, 1, options_.maxLines);
  QWidget* editor = nullptr;
  if (options_.maxLines == 1) {
    lineEdit_ = new QLineEdit(options_.text);
    lineEdit_->setFrame(false);
    lineEdit_->setEchoMode(options_.echoMode);
    if (options_.validator != nullptr) lineEdit_->setValidator(options_.validator);
    if (!options_.inputMask.isEmpty()) lineEdit_->setInputMask(options_.inputMask);
    if (options_.maxLength > 0) lineEdit_->setMaxLength(options_.maxLength);
    // Connected after the starting text, mask and length limit are in place, because textChanged()
    // uses frame_, which is created further down.
    connect(lineEdit_, &QLineEdit::textChanged, this, &SVInput::textChanged);
    connect(lineEdit_, &QLineEdit::returnPressed, this, [this] {
      if (options_.onSubmitted) options_.onSubmitted(lineEdit_->text());
    });
    editor = lineEdit_;
  } else {
    textEdit_ = new QPlainTextEdit(options_.text);
    textEdit_->setFrameShape(QFrame::NoFrame);
    textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textEdit_->setTabChangesFocus(true);
    // fitLines() wraps the text at the full viewport width; a document margin would make the real
    // lines shorter than the counted ones.
    textEdit_->document()->setDocumentMargin(0);
    textEdit_->viewport()->setAutoFillBackground(false);
    connect(textEdit_, &QPlainTextEdit::textChanged, this, &SVInput::textChanged);
    editor = textEdit_;
  }
  makeTransparent(editor);
  // A validator without a parent is adopted and deleted with this field, even in a multi-line
  // field that does not use it. One that has a parent stays with its owner.
  if (options_.validator != nullptr && options_.validator->parent() == nullptr)
    options_.validator->setParent(this);

  // The frame may call this lambda from its own constructor, so the editor pointer must be set by
  // now.
  frame_ = new SVInputFrame(
      options_.label, editor, [this] { return !text().isEmpty(); }, this);
  frame_->setPrefixIcon(options_.prefixIcon);
  frame_->setSuffixIcon(options_.suffixIcon);
  frame_->setAlignEditorTop(textEdit_ != nullptr);
  connect(frame_, &SVInputFrame::labelFloatChanged, this, &SVInput::showHint);
  // The frame sets its first label state without a signal, so the hint is brought in line by hand.
  showHint(frame_->labelFloats());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(frame_);
  if (!options_.help.isEmpty()) {
    help_ = new ElidedLabel(options_.help, posFont(13, QFont::Normal), PosColors::color(PosColors::mutedText),
                            2, this);
    help_->setContentsMargins(kHelpIndent, 0, 0, 0);
    help_->setLineHeight(posLineHeight(PosTextStyle::bodySmall));
    column->addWidget(help_);
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(help_ != nullptr);  // the help text may take a second line
  setSizePolicy(policy);
  setFocusProxy(editor);
  fitLines();
}

QWidget* SVInput::editor() const {
  if (lineEdit_ != nullptr) return lineEdit_;
  return textEdit_;
}

QString SVInput::text() const {
  if (lineEdit_ != nullptr) return lineEdit_->text();
  return textEdit_->toPlainText();
}

void SVInput::setText(const QString& text) {
  // Setting the same text again would move the cursor and drop the undo history for nothing.
  if (text == this->text()) return;
  // Text set by the screen is not an edit: the change action hears only the user.
  settingText_ = true;
  if (lineEdit_ != nullptr) {
    lineEdit_->setText(text);
  } else {
    textEdit_->setPlainText(text);
  }
  settingText_ = false;
}

void SVInput::textChanged() {
  frame_->refresh();
  fitLines();
  if (options_.onChanged && !settingText_) options_.onChanged(text());
}

void SVInput::showHint(bool floats) {
  // The hint shows once the label has moved out of the way (or when there is no label).
  const QString hint = floats || options_.label.isEmpty() ? options_.hint : QString();
  if (lineEdit_ != nullptr) {
    lineEdit_->setPlaceholderText(hint);
  } else {
    textEdit_->setPlaceholderText(hint);
  }
}

void SVInput::fitLines() {
  if (textEdit_ == nullptr) return;
  // Between the minimum and the maximum lines the field grows with its wrapped lines.
  const int lineHeight = posLineHeight(PosTextStyle::bodyLarge);
  int lines = 0;
  const int width = std::max(1, textEdit_->viewport()->width());
  const QFontMetrics metrics(textFont());
  for (QTextBlock block = textEdit_->document()->begin(); block.isValid(); block = block.next()) {
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                              block.text().isEmpty() ? QStringLiteral(" ") : block.text());
    // Rounds up to whole lines: with a font height of 18, a paragraph 36 high counts as 2 and one
    // 37 high as 3. An empty paragraph is measured as a space and still counts as 1.
    lines += std::max(1, (bounds.height() + metrics.height() - 1) / metrics.height());
  }
  lines = std::clamp(lines, options_.minLines, options_.maxLines);
  textEdit_->setFixedHeight(lines * lineHeight + 4);
  frame_->setFixedHeight(
      std::max(SVInputFrame::kMinimumHeight, textEdit_->height() + 2 * SVInputFrame::kPaddingY) +
      SVInputFrame::kLabelRoom);
}

void SVInput::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (options_.autofocus && !focusedOnce_) {
    focusedOnce_ = true;
    // Focus is requested from the event loop, once the show event is done. With the editor as
    // context, the call is dropped if the editor is gone by then.
    QTimer::singleShot(0, editor(), [field = editor()] { field->setFocus(Qt::OtherFocusReason); });
  }
  // The viewport may not have had its real width in the constructor, so the wrapped lines are
  // counted again.
  fitLines();
}
