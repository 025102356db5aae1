#include "app/app_entry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include <memory>

#include "app/kit/pos_theme.h"
#include "app/root/root_services.h"
#include "app/root/root_state.h"
#include "app/root/root_widget.h"
#include "app/root/uncaught_errors.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/platform/channel_messenger.h"
#include "core/storage/app_data_directory.h"
#include "core/storage/data_directory_lock.h"

namespace {

// Takes the data folder for this run before any of its files is opened. Held until the
// program ends; null, after the message was shown, when the folder is refused.
std::unique_ptr<DataDirectoryLock> lockDataDirectory(QWidget* parent) {
  std::optional<QString> refusal;
  std::unique_ptr<DataDirectoryLock> lock;
  try {
    lock = std::make_unique<DataDirectoryLock>(AppDataDirectory::storvellaDirectory());
    refusal = lock->acquire();
  } catch (const FileSystemError& error) {
    refusal = QString::fromStdString(error.what());
  }
  if (!refusal) return lock;
  QMessageBox::critical(parent, QStringLiteral("Storvella POS"), *refusal);
  return nullptr;
}

}  // namespace

extern "C" int storvella_app_main(const StorvellaHostContext* context) {
  if (context == nullptr || context->structSize < static_cast<int>(sizeof(StorvellaHostContext))) {
    return 1;
  }
  auto* window = static_cast<QMainWindow*>(context->window);
  if (window == nullptr) {
    return 1;
  }
  static std::unique_ptr<DataDirectoryLock> dataDirectoryLock;
  if (!dataDirectoryLock) {
    dataDirectoryLock = lockDataDirectory(window);
    if (!dataDirectoryLock) return 1;
  }
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    installPosTheme(*application);
  }
  // Made once for the run and kept to its end: the window is closed without a further
  // call into the application, so nothing here is torn down before the process ends.
  static std::unique_ptr<RootServices> services;
  static std::unique_ptr<RootState> state;
  if (!services) {
    services = std::make_unique<RootServices>(
        RootServices::Options{.messenger = static_cast<ChannelMessenger*>(context->messenger)});
    state = std::make_unique<RootState>(*services, TimerScheduler::system());
    state->start();
  }
  window->setCentralWidget(new RootWidget(*state, *services, window));
  return 0;
}

extern "C" void storvella_app_record_uncaught(const char* error, const char* source) {
  uncaught_errors::recordText(CrashLogService(), QString::fromUtf8(error != nullptr ? error : ""),
                              QString::fromUtf8(source != nullptr ? source : ""));
}
