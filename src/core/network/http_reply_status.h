#pragma once

#include <optional>

#include <QObject>

class QNetworkReply;

// Deletes a Qt object once control is back in the event loop: a reply that resumed a
// coroutine from its own signal must not be deleted inside that signal.
struct DeleteLater {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};

// The HTTP status of a finished reply when the exchange reached the server and back;
// none when the network itself failed (refused, timed out, aborted, too many redirects).
std::optional<int> httpStatusOf(const QNetworkReply& reply);
