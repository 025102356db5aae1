#pragma once

#include <QApplication>

#include <functional>

// The host's QApplication. An exception that escapes an event handler of the
// application would otherwise end the program with nothing recorded; here it is handed
// to the application's recorder (resolved from its library) and the event counts as
// not handled, so the counter keeps running.
class HostApplication final : public QApplication {
 public:
  // Records one uncaught error; the application exports it (see app_entry.h).
  using UncaughtHandler = void (*)(const char* error, const char* source);

  HostApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  static void setUncaughtHandler(UncaughtHandler handler);
  // Runs `deliver`; what it throws goes to the handler (standard error without one)
  // and gives false.
  static bool guard(const std::function<bool()>& deliver);
};
