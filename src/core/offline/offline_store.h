#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

#include "core/offline/offline_database_state.h"
#include "core/values/clock.h"

namespace SQLite {
class Database;
}

// A profile row that decodes but is not a profile record (an array, a number, an object
// without the keys that identify the device or the business).
class UnreadableStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The legacy state store: the whole state as JSON rows in `storvella_pos.sqlite` of
// the data directory, one row per profile and the session (`offline_meta`), one per
// entry of each list (`offline_entities`). The typed tables hold the business records;
// this store keeps the profiles and the session and serves the one-time migration.
//
// Every operation opens the file, runs the schema statements and closes it again
// before it returns; the store keeps the file's path, and the profiles it last read
// with a stamp of the file they came from (a sale reads them, and opening the file
// costs more than the rest of the read). The session cookie is blank in every row it
// writes and in every state it returns.
class OfflineStore {
 public:
  explicit OfflineStore(const Clock& clock = SystemClock::instance());

  // The stored state, or none when there is no file or it holds no device or business
  // profile. Never creates the file. A payload that is not JSON throws; a profile row
  // that is JSON of another shape throws UnreadableStoreError.
  std::optional<OfflineDatabaseState> load();
  // The profiles and the session exactly as load() gives them, with every list empty:
  // only the profile rows are read, however many list rows the file still keeps after
  // the migration. The same none and the same errors as load().
  std::optional<OfflineDatabaseState> loadProfiles();
  // The stored service list alone (the few services a shop offers), in load()'s order.
  QList<LocalServiceItem> loadServices();
  // Replaces the whole stored state in one transaction; a failure leaves the file as it was.
  void save(const OfflineDatabaseState& state);
  // Writes the profiles and the session in one transaction; the lists stay as they are.
  void saveMetadata(const OfflineDatabaseState& state);
  // saveMetadata of `next` when its profiles or session (cookie aside) differ from
  // `stored`'s; otherwise the file is not touched. Returns whether it wrote.
  bool saveMetadataIfChanged(const OfflineDatabaseState& stored, const OfflineDatabaseState& next);
  // saveMetadata and saveRecord(key, record) in one transaction: both land or neither.
  void saveMetadataWithRecord(const OfflineDatabaseState& state, const char* key, const Json& record);
  // Deletes the store file when it exists.
  void clear();

  // A record of its own kept beside the profiles under `key` (not one of the four
  // profile keys); load and save leave it as it is, clear deletes it with the file.
  std::optional<Json> loadRecord(const char* key);
  void saveRecord(const char* key, const Json& record);
  // Deletes the record under `key`; nothing happens when there is none.
  void removeRecord(const char* key);

  // A session cookie that an old file still holds (not blank), or none.
  std::optional<QString> readLegacyCloudAuthCookie();
  // Writes the stored session back without its cookie.
  void scrubLegacyCloudAuthCookie();

  // The path of the store file, resolved on first use and kept.
  const QString& path();

 private:
  enum class Scope { metadata, everything };
  void write(const OfflineDatabaseState& state, Scope scope,
             std::optional<std::pair<const char*, Json>> record = std::nullopt);
  void writeMeta(SQLite::Database& db, const char* key, Json record);

  const Clock& clock_;
  QString path_;
  // The file as it stood when the profiles were read: its identity, size, time and the
  // counter SQLite raises on every commit in rollback-journal mode.
  struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint32 changeCounter = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  static std::optional<FileStamp> stampOf(const QString& path);
  std::optional<std::pair<FileStamp, OfflineDatabaseState>> profilesRead_;
};

// The stored state, or the error "Offline database is not initialized.". For backup,
// export and migration; everything that needs only the profiles or the session uses
// requireProfiles.
OfflineDatabaseState requireOfflineState(OfflineStore& store);
// loadProfiles, or the same error: the stored profiles and session with empty lists.
OfflineDatabaseState requireProfiles(OfflineStore& store);
