#pragma once

#include <QString>

#include <QCoroTask>

class NetworkStatusService;
class QWidget;

// Puts `text` on the clipboard (without waiting for the system to take it) and shows
// `message` as given in the snack bar of `context`'s window.
void copyToClipboard(QWidget* context, const QString& text, const QString& message);

// Copies `link` only when a forced reachability check finds the internet and `context`
// is still there afterwards; offline it shows "Internet connection not available.
// Connect internet to use <featureName>." and copies nothing. `monitor` must outlive
// the check (it is the process-wide monitor, or a test's).
QCoro::Task<void> copyOnlineLink(QWidget* context, QString featureName, QString message,
                                 NetworkStatusService& monitor, QString link);
