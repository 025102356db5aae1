/*
 * Finds or creates one message bar per top-level window, as a direct child of that window, and
 * drives it from the free functions at the end. Showing a message sets the tone and text, places
 * the bar, raises it and restarts a single-shot timer that hides it. An event filter on the window
 * keeps the bar in position when the window is resized.
 */
#include "app/toolkit/snack_bar_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

SnackBarHost* SnackBarHost::find(const QWidget* context) {
  if (context == nullptr) return nullptr;
  // Direct children only, so the bar of a dialog parented to this window is not mistaken for the
  // window's own.
  return context->window()->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly);
}

SnackBarHost* SnackBarHost::of(QWidget* context) {
  if (context == nullptr) return nullptr;
  if (SnackBarHost* host = find(context)) return host;
  return new SnackBarHost(context->window());
}

SnackBarHost::SnackBarHost(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("snackBar"));
  // A QWidget subclass needs this attribute for its stylesheet background to be painted.
  setAttribute(Qt::WA_StyledBackground);
  // Its own look, so it reads the same whatever the application's stylesheet says.
  applyTone(SnackTone::normal);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("snackBarText"));
  text_->setWordWrap(true);
  // Markup in a message is shown literally instead of being interpreted.
  text_->setTextFormat(Qt::PlainText);
  layout->addWidget(text_);

  hideTimer_ = new QTimer(this);
  hideTimer_->setSingleShot(true);
  connect(hideTimer_, &QTimer::timeout, this, &SnackBarHost::hideMessage);

  window->installEventFilter(this);
  hide();
}

void SnackBarHost::showMessage(const QString& message) { showMessage(message, SnackTone::normal); }

void SnackBarHost::applyTone(SnackTone tone) {
  tone_ = tone;
  const QString background = tone == SnackTone::error ? QStringLiteral("#EF4444") : QStringLiteral("#323232");
  setStyleSheet(QStringLiteral("#snackBar { background-color: %1; border-radius: 8px; }"
                               "#snackBarText { color: #ffffff; background: transparent; }")
                    .arg(background));
}

void SnackBarHost::showMessage(const QString& message, SnackTone tone,
                               std::optional<std::chrono::milliseconds> duration) {
  // Skips rebuilding the stylesheet when the colour stays the same; the constructor has already
  // applied the normal tone.
  if (tone != tone_) applyTone(tone);
  lastMessage_ = message;
  text_->setText(message);
  // Must follow setText, because the height depends on how the new text wraps.
  place();
  show();
  raise();
  hideTimer_->start(duration.value_or(duration_));
}

void SnackBarHost::hideMessage() {
  hideTimer_->stop();
  hide();
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  // A hidden bar can ignore resizes, since showMessage places it again.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  return QWidget::eventFilter(watched, event);
}

void SnackBarHost::place() {
  const QWidget* window = parentWidget();
  // A window 1000 wide gives min(968, 560) = 560, so the bar starts at x = 220; one 400 wide gives
  // 368. A window narrower than both margins gives 0 rather than a negative width.
  const int width = std::max(0, std::min(window->width() - 2 * kMargin, kMaxWidth));
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                   : layout()->totalSizeHint().height();
  setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

void showSnack(QWidget* context, const QString& message) {
  if (SnackBarHost* host = SnackBarHost::of(context)) host->showMessage(message);
}

void showErrorSnack(QWidget* context, const QString& message, std::chrono::milliseconds duration) {
  if (SnackBarHost* host = SnackBarHost::of(context)) host->showMessage(message, SnackTone::error, duration);
}

void hideSnack(const QWidget* context) {
  // Uses find rather than of, so hiding does not create a bar just to hide it.
  if (SnackBarHost* host = SnackBarHost::find(context)) host->hideMessage();
}
