/*
 * Wraps Qt's event delivery in a guard that turns a thrown exception into a report and a "not
 * handled" result. Reports go to one process-wide handler, or to standard error until one is set.
 */
#include "host_application.h"

#include <QTextStream>

#include <exception>

namespace {

HostApplication::UncaughtHandler uncaughtHandler = nullptr;

void report(const char* error) {
  if (uncaughtHandler != nullptr) {
    uncaughtHandler(error, "qt-event");
    return;
  }
  QTextStream(stderr) << "storvella_pos: uncaught error in an event handler: " << error << '\n';
}

}  // namespace

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject* receiver, QEvent* event) {
  return guard([&] { return QApplication::notify(receiver, event); });
}

void HostApplication::setUncaughtHandler(UncaughtHandler handler) { uncaughtHandler = handler; }

bool HostApplication::guard(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& error) {
    // The text belongs to the caught exception, so a handler that keeps it must copy it.
    report(error.what());
  } catch (...) {
    report("Unknown error");
  }
  return false;
}
