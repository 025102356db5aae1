/*
 * Key presses on focusArea_ arrive through the event filter, gather in buffer_ and leave through
 * submit(), either at Enter or Tab or after a pause in typing. submit() runs the callback
 * synchronously and then closes the dialog or fills errorText_. relabel() derives the status, hint
 * and error lines from processing_, buffer_ and errorText_, so it has to run after a change that
 * should show. idleGeneration_ tells the current pause timer from outdated ones.
 */
#include "features/billing/scanner_capture_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "core/support/timer_scheduler.h"
#include "core/support/user_message.h"

namespace {

// Ctrl+A, for instance, arrives as code 1 and is refused as text, while a space, code 32, passes.
bool hasControlCharacter(const QString& text) {
  const QList<uint> codePoints = text.toUcs4();
  return std::any_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return c <= 31; });
}

}  // namespace

ScannerCaptureDialog::ScannerCaptureDialog(ScanCallback scan, TimerScheduler& scheduler, QWidget* parent)
    : QDialog(parent), scan_(std::move(scan)), scheduler_(scheduler) {
  setObjectName(QStringLiteral("scannerCaptureDialog"));
  setWindowTitle(QStringLiteral("USB/Bluetooth scanner"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(12);

  auto* title = new QLabel(QStringLiteral("USB/Bluetooth scanner"), this);
  title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 500;"));
  layout->addWidget(title);

  focusArea_ = new QWidget(this);
  focusArea_->setObjectName(QStringLiteral("scannerFocusArea"));
  focusArea_->setFocusPolicy(Qt::StrongFocus);
  focusArea_->setFixedWidth(420);
  // The filter sees a key before the widget does, which lets handleKey() claim Tab before Qt uses
  // it to move the focus.
  focusArea_->installEventFilter(this);
  focusArea_->setStyleSheet(
      QStringLiteral("#scannerFocusArea { background: white; border: 1px solid #CBD5E1; "
                     "border-radius: 8px; }"));
  focusArea_->setAttribute(Qt::WA_StyledBackground);
  auto* box = new QVBoxLayout(focusArea_);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(0);
  box->addWidget(
      MaterialIcon::label(QStringLiteral("qr_code_scanner"), 44, PosColors::color(PosColors::primary)), 0,
      Qt::AlignHCenter);
  box->addSpacing(8);
  status_ = new QLabel(focusArea_);
  status_->setObjectName(QStringLiteral("scannerStatus"));
  status_->setAlignment(Qt::AlignCenter);
  status_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: #0F172A;"));
  box->addWidget(status_);
  box->addSpacing(4);
  hint_ = new QLabel(focusArea_);
  hint_->setObjectName(QStringLiteral("scannerHint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setStyleSheet(QStringLiteral("font-size: 13px; color: #6B7280;"));
  box->addWidget(hint_);
  layout->addWidget(focusArea_);

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("scannerError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("font-size: 13px; color: #EF4444;"));
  layout->addWidget(error_);

  cancel_ = new SVButton(
      svT(parent, QStringLiteral("Cancel")),
      [this] {
        // The dialog must not be dismissed from here while the callback is still working on a
        // code.
        if (!processing_) reject();
      },
      {.variant = SVButtonVariant::ghost}, this);
  cancel_->setObjectName(QStringLiteral("scannerCancel"));
  // Clicking the button leaves the keyboard focus where it is, so scanner keys keep reaching
  // focusArea_.
  cancel_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(cancel_, 0, Qt::AlignRight);

  // The labels have no text until this call, and it also hides the empty error line.
  relabel();
  refocusTimer_ = scheduler_.every(kRefocusPeriod, [this] { refocus(); });
}

// Defined here because the header only forward declares ScheduledTimer, and destroying the
// unique_ptr members needs the complete type.
ScannerCaptureDialog::~ScannerCaptureDialog() = default;

void ScannerCaptureDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  focusArea_->setFocus(Qt::OtherFocusReason);
}

// Runs once per kRefocusPeriod and takes the focus back if it has gone elsewhere. It stays out of
// the way while a scan is being processed.
void ScannerCaptureDialog::refocus() {
  if (isVisible() && !processing_ && !focusArea_->hasFocus()) focusArea_->setFocus(Qt::OtherFocusReason);
}

void ScannerCaptureDialog::relabel() {
  status_->setText(processing_ ? QStringLiteral("Processing scan...")
                               : QStringLiteral("Ready for hardware scanner"));
  hint_->setText(!buffer_.isEmpty()
                     ? QStringLiteral("Receiving barcode...")
                     : QStringLiteral("Windows POS listens to a connected USB or Bluetooth barcode "
                                      "scanner. Camera scanner is not available on Windows."));
  error_->setText(errorText_.value_or(QString()));
  error_->setVisible(errorText_.has_value());
}

bool ScannerCaptureDialog::eventFilter(QObject* watched, QEvent* event) {
  // Returning true ends the key's handling here; false lets it go on to the widget.
  if (watched == focusArea_ && event->type() == QEvent::KeyPress) {
    return handleKey(static_cast<const QKeyEvent&>(*event));
  }
  if (watched == focusArea_ && event->type() == QEvent::MouseButtonPress) {
    focusArea_->setFocus(Qt::MouseFocusReason);
  }
  return QDialog::eventFilter(watched, event);
}

bool ScannerCaptureDialog::handleKey(const QKeyEvent& event) {
  // A held key repeats; a scanner never does.
  if (event.isAutoRepeat() || processing_) return false;
  switch (event.key()) {
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: {
      // The code is copied out before the buffer is emptied, so relabel() inside submit() no
      // longer shows the receiving hint.
      const QString code = buffer_.trimmed();
      buffer_.clear();
      submit(code);
      return true;
    }
    case Qt::Key_Backspace:
      // Leaves a waiting automatic submit alone: it finds the buffer changed and does nothing.
      if (!buffer_.isEmpty()) {
        buffer_.chop(1);
        relabel();
      }
      return true;
    default: break;
  }
  // Keys such as Shift carry no text and add nothing to the buffer.
  const QString characters = event.text();
  if (characters.isEmpty() || hasControlCharacter(characters)) return false;
  // The first character of a new scan removes the message left by the previous one.
  errorText_.reset();
  buffer_ += characters;
  relabel();
  scheduleBufferedSubmit();
  return true;
}

// Restarts the pause with each added character, for scanners that send no Enter. The generation
// rises even when the code is too short, so an older timer is outdated in that case too. "123"
// waits for Enter or Tab; a fourth character starts the 350 ms wait.
void ScannerCaptureDialog::scheduleBufferedSubmit() {
  const QString candidate = buffer_.trimmed();
  const int generation = ++idleGeneration_;
  if (candidate.size() < kAutoSubmitMinLength) return;
  idleTimer_ = scheduler_.once(kAutoSubmitDelay,
                               [this, generation, candidate] { fireBufferedSubmit(generation, candidate); });
}

void ScannerCaptureDialog::fireBufferedSubmit(int generation, const QString& candidate) {
  // Both checks are needed: the generation changes with typing and submitting, but not with
  // Backspace. If "12345" is cut to "1234" during the wait, only the text comparison stops the
  // submit.
  if (generation != idleGeneration_ || buffer_.trimmed() != candidate) return;
  buffer_.clear();
  submit(candidate);
}

void ScannerCaptureDialog::submit(const QString& rawCode) {
  // Every submit ends a waiting automatic one, so a code ended by Enter goes once.
  ++idleGeneration_;
  const QString code = rawCode.trimmed();
  if (code.isEmpty() || processing_) {
    focusArea_->setFocus(Qt::OtherFocusReason);
    relabel();
    return;
  }
  processing_ = true;
  errorText_.reset();
  // Shows the processing text before the callback takes over.
  relabel();
  bool added = false;
  std::optional<QString> failure;
  try {
    // An empty callback counts as an item that was not added.
    added = scan_ && scan_(code);
  } catch (...) {
    // The processing state ends whatever happened, or every later key is ignored.
    failure = userMessageOf(std::current_exception());
  }
  processing_ = false;
  if (added) {
    accept();
    return;
  }
  // An exception's message takes precedence. If the callback returns false for "8901", the line
  // reads "No item found for scan: 8901".
  errorText_ = failure.value_or(QStringLiteral("No item found for scan: ") + code);
  buffer_.clear();
  relabel();
  focusArea_->setFocus(Qt::OtherFocusReason);
}
