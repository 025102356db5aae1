#include "core/security/keychain_secure_storage.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

template <class J>
std::unique_ptr<J, DeleteLater> makeJob(const QString& service, const QString& key) {
  std::unique_ptr<J, DeleteLater> job(new J(service));
  job->setAutoDelete(false);
  // Never the QSettings file QtKeychain would otherwise fall back to.
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

// Starts the job and waits for it without blocking the event loop.
QCoro::Task<> run(QKeychain::Job& job) {
  auto finished = qCoro(&job, &QKeychain::Job::finished);
  job.start();
  co_await std::move(finished);
}

// A locked collection reaches QtKeychain as the Secret Service's "is locked" error
// (access denied), or as an unlock prompt the user dismissed.
bool lockedKeyring(const QKeychain::Job& job) {
  return job.error() == QKeychain::AccessDenied || job.error() == QKeychain::AccessDeniedByUser ||
         job.errorString().contains(QLatin1String("locked"), Qt::CaseInsensitive);
}

[[noreturn]] void fail(const char* step, const QString& key, const QKeychain::Job& job) {
  const std::string text = std::string("Secure storage could not ") + step + " " + key.toStdString() + ": " +
                           job.errorString().toStdString();
  if (lockedKeyring(job)) throw SecureStorageLockedError(text);
  throw SecureStorageError(text);
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await run(*job);
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) fail("read", key, *job);
  co_return job->textData();
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value) {
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  co_await run(*job);
  if (job->error() != QKeychain::NoError) fail("write", key, *job);
}

QCoro::Task<> KeychainSecureStorage::remove(QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await run(*job);
  const QKeychain::Error error = job->error();
  if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) fail("delete", key, *job);
}
