#include "core/security/system_secure_storage.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QStandardPaths>

#include <QCoroSignal>

#include <cstdio>

#include "core/security/keychain_secure_storage.h"
#include "core/security/owner_file_secure_storage.h"
#include "core/storage/app_data_directory.h"

namespace {

#ifndef Q_OS_WIN
// The first value of the bus daemon's answer, or none; asked without blocking the event loop.
QCoro::Task<QVariant> askBus(QDBusConnection bus, QString method, QVariantList arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"), method);
  message.setArguments(arguments);
  QDBusPendingCallWatcher watcher(bus.asyncCall(message));
  if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
  const QDBusMessage reply = watcher.reply();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return QVariant();
  co_return reply.arguments().constFirst();
}

QString secretServiceName() { return QStringLiteral("org.freedesktop.secrets"); }
QString nameHasOwner() { return QStringLiteral("NameHasOwner"); }
QString listActivatableNames() { return QStringLiteral("ListActivatableNames"); }

// True when a Secret Service runs on the session bus or can be started by it.
// (Literal and brace-list temporaries inside a coroutine trip GCC 12, hence the helpers.)
QCoro::Task<bool> secretServiceAnswers() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) co_return false;
  const QString name = secretServiceName();
  QVariantList arguments;
  arguments.append(name);
  const QVariant running = co_await askBus(bus, nameHasOwner(), arguments);
  if (running.toBool()) co_return true;
  const QVariant activatable = co_await askBus(bus, listActivatableNames(), QVariantList());
  co_return activatable.toStringList().contains(name);
}
#endif

}  // namespace

SystemSecureStorage::SystemSecureStorage() = default;

// Kept apart from the data directory: that folder is the one copied around with the
// encrypted backups, and the backup key must not travel with them.
QString SystemSecureStorage::fallbackFilePath() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString folder = config.isEmpty() ? AppDataDirectory::storvellaDirectory()
                                          : QDir(config).filePath(QStringLiteral("Storvella/Storvella"));
  return QDir(folder).filePath(QString::fromLatin1(kFallbackFileName));
}
SystemSecureStorage::~SystemSecureStorage() = default;

QCoro::Task<SecureStorage*> SystemSecureStorage::backend() {
  if (backend_) co_return backend_.get();
#ifdef Q_OS_WIN
  backend_ = std::make_unique<KeychainSecureStorage>();
#else
  const bool keychain = co_await secretServiceAnswers();
  if (!backend_) {  // another call may have chosen while this one waited
    if (keychain) {
      backend_ = std::make_unique<KeychainSecureStorage>();
    } else {
      const QString path = fallbackFilePath();
      std::fprintf(stderr,
                   "Storvella: no Secret Service answers on the session bus; keeping secrets in %s, "
                   "readable only by this user.\n",
                   qPrintable(QDir::toNativeSeparators(path)));
      auto file = std::make_unique<OwnerFileSecureStorage>(path);
      file->adoptFormerFile(
          QDir(AppDataDirectory::storvellaDirectory()).filePath(QString::fromLatin1(kFallbackFileName)));
      backend_ = std::move(file);
    }
  }
#endif
  co_return backend_.get();
}

QCoro::Task<std::optional<QString>> SystemSecureStorage::read(QString key) {
  SecureStorage* storage = co_await backend();
  co_return co_await storage->read(key);
}

QCoro::Task<> SystemSecureStorage::write(QString key, QString value) {
  SecureStorage* storage = co_await backend();
  co_await storage->write(key, value);
}

QCoro::Task<> SystemSecureStorage::remove(QString key) {
  SecureStorage* storage = co_await backend();
  co_await storage->remove(key);
}
