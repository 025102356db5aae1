/*
 * Writes text to the system clipboard and confirms it in the snack bar of the context's window;
 * the link variant first awaits the reachability check, then goes through the plain copy.
 */
#include "app/toolkit/clipboard_actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "app/toolkit/snack_bar_host.h"
#include "core/network/network_status_service.h"

void copyToClipboard(QWidget* context, const QString& text, const QString& message) {
  QGuiApplication::clipboard()->setText(text);
  showSnack(context, message);
}

QCoro::Task<void> copyOnlineLink(QWidget* context, QString featureName, QString message,
                                 NetworkStatusService& monitor, QString link) {
  // The check waits on the network: the screen may be gone when it answers.
  const QPointer<QWidget> screen(context);
  // The callback holds the guarded pointer rather than the raw one, since it may run after the
  // widget is destroyed.
  QCoro::Task<bool> checking = ensureInternetAvailable(monitor, featureName, [screen](const QString& text) {
    if (screen) showSnack(screen, text);
  });
  const bool online = co_await checking;
  if (!online || !screen) co_return;
  copyToClipboard(screen, link, message);
}
