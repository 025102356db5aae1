#include "host_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLibrary>

#include <vector>

#include "app/app_entry.h"
#include "host_application.h"

#ifdef Q_OS_WIN
#include "win/win_host_platform.h"
#endif

// Q_INIT_RESOURCE names a function of the global namespace; the host's code is a static
// library, so its resources are pulled in by hand.
static void initHostResources() { Q_INIT_RESOURCE(storvella_pos); }

HostWindow::HostWindow(QWidget* parent) : QMainWindow(parent) {
  initHostResources();
  setWindowTitle(QStringLiteral("Storvella"));
  setWindowIcon(QIcon(QStringLiteral(":/host/storvella_pos.png")));
  // Logical pixels: Qt scales them for the monitor's DPI.
  setGeometry(10, 10, 1280, 720);
#ifdef Q_OS_WIN
  applySystemTitleBarTheme(reinterpret_cast<void*>(winId()));
#endif
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
  // The user switched between light and dark apps while the program runs.
  if (isColorSettingChange(message)) applySystemTitleBarTheme(reinterpret_cast<void*>(winId()));
#endif
  return QMainWindow::nativeEvent(eventType, message, result);
}

QString hostDataDirectory() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

bool startApplication(HostWindow& window, const QString& dataDir, const std::vector<std::string>& arguments,
                      void* messenger, QString* error) {
  // The library stays loaded for the life of the process: the window holds its widgets.
  auto* library = new QLibrary(QDir(dataDir).filePath(QStringLiteral("app")), &window);
  if (!library->load()) {
    if (error) *error = library->errorString();
    return false;
  }
  auto entry = reinterpret_cast<StorvellaAppMainFunction>(library->resolve(STORVELLA_APP_ENTRY_NAME));
  if (entry == nullptr) {
    if (error) *error = library->errorString();
    return false;
  }
  // Errors escaping an event handler go to the application's crash log.
  if (auto recorder =
          reinterpret_cast<HostApplication::UncaughtHandler>(library->resolve(STORVELLA_APP_UNCAUGHT_NAME))) {
    HostApplication::setUncaughtHandler(recorder);
  }
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());

  StorvellaHostContext context{};
  context.structSize = sizeof(StorvellaHostContext);
  context.window = static_cast<QMainWindow*>(&window);
  context.messenger = messenger;
  context.args = argv.data();
  context.argCount = static_cast<int>(argv.size());
  const int code = entry(&context);
  if (code != 0) {
    if (error) *error = QStringLiteral("The application refused to start (code %1).").arg(code);
    return false;
  }
  return true;
}
