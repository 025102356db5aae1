#include <QApplication>
#include <QDir>
#include <QTextStream>

#include "host_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Storvella"));
  QApplication::setApplicationName(QStringLiteral("Storvella"));
  // The last-resort data folder lies next to the program.
  QDir::setCurrent(QCoreApplication::applicationDirPath());

  HostWindow window;
  QString error;
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  if (!startApplication(window, hostDataDirectory(), arguments, nullptr, &error)) {
    QTextStream(stderr) << "storvella_pos: " << error << '\n';
    return 1;
  }
  window.show();
  return QApplication::exec();
}
