#pragma once

#include <QHash>

#include "core/security/secure_storage.h"

// Secure storage in memory, for tests: counts writes and removals and can be told to
// fail or to answer as a locked keyring, so the callers' failure paths can be exercised.
class InMemorySecureStorage final : public SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    failIfAsked();
    const auto found = entries_.constFind(key);
    co_return found == entries_.constEnd() ? std::nullopt : std::optional<QString>(*found);
  }
  QCoro::Task<> write(QString key, QString value) override {
    failIfAsked();
    if (failWrites) throw SecureStorageError("Secure storage write failed.");
    ++writes;
    entries_.insert(key, value);
    co_return;
  }
  QCoro::Task<> remove(QString key) override {
    failIfAsked();
    ++removals;
    entries_.remove(key);
    co_return;
  }

  const QHash<QString, QString>& entries() const { return entries_; }
  void set(const QString& key, const QString& value) { entries_.insert(key, value); }

  int writes = 0;
  int removals = 0;
  bool failWrites = false;
  bool failAll = false;
  // Answers every call as a locked keyring does.
  bool locked = false;

 private:
  void failIfAsked() const {
    if (failAll) throw SecureStorageError("Secure storage is unavailable.");
    if (locked) throw SecureStorageLockedError("Secure storage is locked.");
  }
  QHash<QString, QString> entries_;
};
