#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;

// The snack bar's colour: the usual dark box, or the error red for a failed step.
enum class SnackTone { normal, error };
class QTimer;

// The snack bar of one top-level window: a short message in a dark box at the bottom
// centre, above everything else in the window. It hides itself after a few seconds, and
// a new message replaces the one on show. Created on first use by showSnack().
class SnackBarHost final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{4000};
  // Space kept to the window's edges and the widest the bar grows on a wide window.
  static constexpr int kMargin = 16;
  static constexpr int kMaxWidth = 560;

  // The host of `context`'s window, created there when it has none yet; null for no context.
  static SnackBarHost* of(QWidget* context);
  // The host of `context`'s window when one exists, without creating it.
  static SnackBarHost* find(const QWidget* context);

  // Shows `message` as given, replacing the message on show and restarting the timer.
  void showMessage(const QString& message);
  // The same in `tone`, staying `duration` (the host's own duration when not given).
  void showMessage(const QString& message, SnackTone tone,
                   std::optional<std::chrono::milliseconds> duration = std::nullopt);
  SnackTone tone() const { return tone_; }
  // Hides the message on show at once (a message that is replaced needs no call).
  void hideMessage();

  // The last message shown, also after it has hidden itself.
  const QString& lastMessage() const { return lastMessage_; }
  bool isShowingMessage() const { return isVisible(); }

  // How long a message stays; a test shortens it instead of waiting seconds.
  void setDuration(std::chrono::milliseconds duration) { duration_ = duration; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SnackBarHost(QWidget* window);
  void place();
  void applyTone(SnackTone tone);

  QLabel* text_ = nullptr;
  QTimer* hideTimer_ = nullptr;
  QString lastMessage_;
  std::chrono::milliseconds duration_ = kDefaultDuration;
  SnackTone tone_ = SnackTone::normal;
};

// Shows `message` exactly as given (it is not translated) in the snack bar of
// `context`'s window. Does nothing without a context.
void showSnack(QWidget* context, const QString& message);
// Shows `message` on the error red for `duration` (a failed scan).
void showErrorSnack(QWidget* context, const QString& message, std::chrono::milliseconds duration);
// Hides the snack bar of `context`'s window, if one shows (a back press that arms an
// exit shows its own message instead of stacking on the last).
void hideSnack(const QWidget* context);
