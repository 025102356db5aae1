#include "app/app_entry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <utility>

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
// run ends; null, after the message was shown, when the folder is refused.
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

// What the application holds for a run: the data folder's lock, the services and the
// root state. The root owns them; they go on aboutToQuit, while the application object
// and its event loop still exist, in the reverse order of their making.
struct ApplicationRun {
  std::unique_ptr<DataDirectoryLock> dataDirectoryLock;
  std::unique_ptr<RootServices> services;
  std::unique_ptr<RootState> state;
  // The root widgets shown over this run's state; they go first, since they use it.
  QList<QPointer<QWidget>> roots;
};

ApplicationRun* currentRun = nullptr;

void endRun() {
  ApplicationRun* run = std::exchange(currentRun, nullptr);
  if (run == nullptr) return;
  for (const QPointer<QWidget>& root : run->roots) delete root.data();
  delete run;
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
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (currentRun == nullptr) {
    std::unique_ptr<DataDirectoryLock> lock = lockDataDirectory(window);
    if (!lock) return 1;
    auto run = std::make_unique<ApplicationRun>();
    run->dataDirectoryLock = std::move(lock);
    run->services = std::make_unique<RootServices>(
        RootServices::Options{.messenger = static_cast<ChannelMessenger*>(context->messenger)});
    run->state = std::make_unique<RootState>(*run->services, TimerScheduler::system());
    currentRun = run.release();
    if (application != nullptr)
      QObject::connect(application, &QCoreApplication::aboutToQuit, application, &endRun);
    currentRun->state->start();
  }
  if (application != nullptr) installPosTheme(*application);
  auto* root = new RootWidget(*currentRun->state, *currentRun->services, window);
  currentRun->roots.append(root);
  window->setCentralWidget(root);
  return 0;
}

extern "C" void storvella_app_record_uncaught(const char* error, const char* source) {
  uncaught_errors::recordText(CrashLogService(), QString::fromUtf8(error != nullptr ? error : ""),
                              QString::fromUtf8(source != nullptr ? source : ""));
}
