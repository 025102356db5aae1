#include "app/app_entry.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QVBoxLayout>

#include <memory>

#include "core/storage/app_data_directory.h"
#include "core/storage/data_directory_lock.h"

namespace {

// Stands in for the root screen until the application's root state exists.
QWidget* buildPlaceholderRoot(QWidget* parent) {
  auto* root = new QWidget(parent);
  root->setObjectName(QStringLiteral("storvellaRoot"));
  auto* layout = new QVBoxLayout(root);
  auto* title = new QLabel(QStringLiteral("Storvella POS"), root);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSize(28);
  font.setBold(true);
  title->setFont(font);
  auto* subtitle = new QLabel(QStringLiteral("Starting up…"), root);
  subtitle->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(subtitle);
  layout->addStretch();
  return root;
}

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
  window->setCentralWidget(buildPlaceholderRoot(window));
  return 0;
}
