#include <QDir>
#include <QTextStream>

#include "host_application.h"
#include "host_arguments.h"
#include "host_channel_messenger.h"
#include "host_channels.h"
#include "host_step_watch.h"
#include "host_window.h"

#ifdef Q_OS_WIN
#include "win/win_host_platform.h"
#endif

namespace {

int runHost(int argc, char** argv) {
  HostApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Storvella"));
  QApplication::setApplicationName(QStringLiteral("Storvella"));
#ifdef Q_OS_WIN
  // A path cut at the buffer's end leaves the current directory as it was.
  setWorkingDirectoryToExecutableFolder();
#else
  // The last-resort data folder lies next to the program.
  QDir::setCurrent(QCoreApplication::applicationDirPath());
#endif
  const std::unique_ptr<HostStepWatch> stepWatch = HostStepWatch::fromEnvironment();

  // Declared before the window: the application's widgets in the window may hold
  // the messenger until the window is gone.
  HostChannelMessenger messenger;
  HostChannels channels(messenger, createSystemPrintSpooler(), createSystemBeepDevice());
  HostWindow window;
  QString error;
  if (!startApplication(window, hostDataDirectory(), hostEntrypointArguments(argc, argv),
                        static_cast<ChannelMessenger*>(&messenger), &error)) {
    QTextStream(stderr) << "storvella_pos: " << error << '\n';
    return 1;
  }
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
  attachHostConsole();
  initializeComApartment();
#endif
  const int code = runHost(argc, argv);
#ifdef Q_OS_WIN
  uninitializeComApartment();
#endif
  return code;
}
