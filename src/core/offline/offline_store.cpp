/*
 * Keeps the offline state in one SQLite file with two tables: offline_meta holds single JSON
 * records by key, offline_entities holds list records by type and id. A full load reads the four
 * profile rows and then the lists through forEachList; a full save writes both in one transaction,
 * and the metadata saves stop before the lists. Methods that touch the tables open their own
 * connection for the call. loadProfiles keeps its last answer beside a stamp of the file, and
 * writeMeta and clear drop that answer.
 */
#include "core/offline/offline_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/storage/app_data_directory.h"
#include "core/values/state_error.h"

namespace {

using State = OfflineDatabaseState;

// These texts are the stored row keys. With a changed device or business key, existing files would
// load as if they held no state.
constexpr const char* kDeviceProfile = "deviceProfile";
constexpr const char* kBusinessProfile = "businessProfile";
constexpr const char* kHardwareProfile = "hardwareProfile";
constexpr const char* kCloudSession = "cloudSession";

// Runs at each open. IF NOT EXISTS leaves existing tables alone, so an edited column list here
// does not reach a file that already has the table.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS offline_meta (\n"
    "  key TEXT PRIMARY KEY,\n"
    "  payload TEXT NOT NULL,\n"
    "  updated_at TEXT NOT NULL\n"
    ");",
    "CREATE TABLE IF NOT EXISTS offline_entities (\n"
    "  entity_type TEXT NOT NULL,\n"
    "  local_id TEXT NOT NULL,\n"
    "  sync_status TEXT NOT NULL,\n"
    "  amount REAL NOT NULL DEFAULT 0,\n"
    "  created_at TEXT,\n"
    "  payload TEXT NOT NULL,\n"
    "  PRIMARY KEY (entity_type, local_id)\n"
    ");",
    "CREATE INDEX IF NOT EXISTS idx_offline_entities_type_status ON offline_entities(entity_type, "
    "sync_status);",
    "CREATE INDEX IF NOT EXISTS idx_offline_entities_type_created ON offline_entities(entity_type, "
    "created_at);",
};

// The row written for one list entry.
struct StoredEntity {
  QString localId;
  LocalSyncStatus status;
  // The meaning depends on the list: the sale price of a product, the balance of a customer, the
  // quantity change of a stock ledger entry, or 0 where no figure is kept.
  double amount;
  // Without a value the column becomes NULL, which SQLite sorts before any text.
  std::optional<DateTime> createdAt;
  Json payload;
};

// What each list keeps beside its payload: the columns serve ordering and the indexes.
StoredEntity entity(const LocalProduct& r) {
  // The created_at column takes updatedAt here, so products read back in the order of that time.
  return {r.localId, r.syncStatus, r.salePrice, r.updatedAt, r.toJson()};
}
StoredEntity entity(const LocalProductVariant& r) { return {r.localId, r.syncStatus, 0, {}, r.toJson()}; }
StoredEntity entity(const LocalProductBatch& r) { return {r.localId, r.syncStatus, 0, {}, r.toJson()}; }
StoredEntity entity(const LocalProductSerial& r) { return {r.localId, r.syncStatus, 0, {}, r.toJson()}; }
StoredEntity entity(const LocalServiceItem& r) { return {r.localId, r.syncStatus, r.rate, {}, r.toJson()}; }
StoredEntity entity(const LocalCustomer& r) {
  return {r.localId, r.syncStatus, r.outstandingBalance, {}, r.toJson()};
}
StoredEntity entity(const LocalInvoice& r) {
  return {r.localId, r.syncStatus, r.totalAmount, r.createdAt, r.toJson()};
}
StoredEntity entity(const LocalInvoiceItem& r) {
  // Items get a fixed synced status, and the amount is the line total: 3 units at 40 give 120.
  return {r.localId, LocalSyncStatus::synced, r.quantity * r.unitPrice, {}, r.toJson()};
}
StoredEntity entity(const LocalPayment& r) {
  return {r.localId, r.syncStatus, r.amount, r.createdAt, r.toJson()};
}
StoredEntity entity(const LocalStockLedgerEntry& r) {
  return {r.localId, r.syncStatus, r.quantityChange, r.createdAt, r.toJson()};
}
StoredEntity entity(const LocalCreditLedgerEntry& r) {
  return {r.localId, r.syncStatus, r.amount, r.createdAt, r.toJson()};
}
StoredEntity entity(const LocalExpense& r) {
  return {r.localId, r.syncStatus, r.amount, r.createdAt, r.toJson()};
}
StoredEntity entity(const LocalSyncQueueItem& r) { return {r.localId, r.status, 0, r.createdAt, r.toJson()}; }
StoredEntity entity(const LocalPrintJob& r) { return {r.localId, r.status, 0, r.createdAt, r.toJson()}; }

// Ties a stored entity type to the State member that holds its list, so one generic visitor can
// handle lists of different record types.
template <class T>
struct ListField {
  const char* entityType;
  QList<T> State::*member;
};

enum class ListOrder { load, save };

// The fourteen lists with their entity types. Loading reads the print jobs before the
// queue, saving writes the queue first; only the order of the work differs.
template <class Visit>
void forEachList(ListOrder order, Visit&& visit) {
  // A list has to be visited here to be loaded or saved by forEachList. Its text is what the rows
  // are stored under, and loadServices repeats the one for services.
  visit(ListField<LocalProduct>{"products", &State::products});
  visit(ListField<LocalProductVariant>{"productVariants", &State::productVariants});
  visit(ListField<LocalProductBatch>{"productBatches", &State::productBatches});
  visit(ListField<LocalProductSerial>{"productSerials", &State::productSerials});
  visit(ListField<LocalServiceItem>{"services", &State::services});
  visit(ListField<LocalCustomer>{"customers", &State::customers});
  visit(ListField<LocalInvoice>{"invoices", &State::invoices});
  visit(ListField<LocalInvoiceItem>{"invoiceItems", &State::invoiceItems});
  visit(ListField<LocalPayment>{"payments", &State::payments});
  visit(ListField<LocalStockLedgerEntry>{"stockLedger", &State::stockLedger});
  visit(ListField<LocalCreditLedgerEntry>{"creditLedger", &State::creditLedger});
  visit(ListField<LocalExpense>{"expenses", &State::expenses});
  const ListField<LocalPrintJob> printJobs{"printJobs", &State::printJobs};
  const ListField<LocalSyncQueueItem> syncQueue{"syncQueue", &State::syncQueue};
  if (order == ListOrder::load) {
    visit(printJobs);
    visit(syncQueue);
  } else {
    visit(syncQueue);
    visit(printJobs);
  }
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Works on its own copy, so the caller's record keeps its cookie. The key is set even when the
// record had none.
Json withBlankCookie(Json session) {
  session["authCookie"] = "";
  return session;
}

// Decoding failures reach the caller as nlohmann's parse error.
Json decode(const std::string& payload) { return json::parseOrThrow(payload); }

// Creates the file when it is missing. The reading methods therefore test for the file first, or a
// mere load would leave a new database behind.
SQLite::Database open(const QString& path) {
  SQLite::Database db(utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Before the first row is written; the journal SQLite creates later takes this mode.
  AppDataDirectory::restrictDatabaseFiles(path);
  for (const char* statement : kSchema) db.exec(statement);
  return db;
}

// The decoded payload of a meta row, whatever JSON it holds; none without a row.
std::optional<Json> readMetaValue(SQLite::Database& db, const char* key) {
  SQLite::Statement query(db, "SELECT payload FROM offline_meta WHERE key = ?");
  query.bind(1, key);
  if (!query.executeStep()) return std::nullopt;
  return decode(query.getColumn(0).getString());
}

// A row whose JSON is not an object counts as absent here, whereas checkedProfile throws for it.
// Malformed JSON still throws from decode.
std::optional<Json> readMeta(SQLite::Database& db, const char* key) {
  std::optional<Json> value = readMetaValue(db, key);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

bool isNonEmptyString(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

// Accepts an empty text, unlike isNonEmptyString, so a business with a blank name stays readable.
bool isString(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string();
}

// A profile row must be an object; the device and business profiles must also carry
// the keys that say whose business this is. Anything else was not written by this
// program, and reading it leniently would take the shop for another business.
Json checkedProfile(std::optional<Json> value, const char* key) {
  // Declared to return Json although it only throws, so that each check can be written as a
  // return.
  const auto refuse = [key]() -> Json {
    throw UnreadableStoreError(std::string("The stored ") + key + " is not a profile record.");
  };
  // This serves the hardware and session rows, which may be missing; readProfiles has already
  // stopped when the device or business row is.
  if (!value) return Json::object();
  if (!value->is_object()) return refuse();
  // Compared as string_view because == on two char pointers would compare addresses, not text.
  if (std::string_view(key) == kDeviceProfile && !isNonEmptyString(*value, "deviceId")) return refuse();
  if (std::string_view(key) == kBusinessProfile &&
      !(isString(*value, "businessName") && isString(*value, "template"))) {
    return refuse();
  }
  return std::move(*value);
}

// The four profile rows, or none when the device or business row is missing.
std::optional<State> readProfiles(SQLite::Database& db) {
  // Read with readMetaValue and not readMeta, so that a row with the wrong kind of content reaches
  // checkedProfile and throws instead of passing for a missing row.
  std::optional<Json> device = readMetaValue(db, kDeviceProfile);
  std::optional<Json> business = readMetaValue(db, kBusinessProfile);
  if (!device || !business) return std::nullopt;
  State state;
  state.deviceProfile = LocalDeviceProfile::fromJson(checkedProfile(std::move(device), kDeviceProfile));
  state.businessProfile =
      LocalBusinessProfile::fromJson(checkedProfile(std::move(business), kBusinessProfile));
  state.hardwareProfile =
      LocalHardwareProfile::fromJson(checkedProfile(readMetaValue(db, kHardwareProfile), kHardwareProfile));
  // A cookie found in the row is blanked on reading too, so a loaded state does not take one from
  // the file.
  state.cloudSession = LocalCloudSession::fromJson(
      withBlankCookie(checkedProfile(readMetaValue(db, kCloudSession), kCloudSession)));
  return state;
}

template <class T>
QList<T> readEntities(SQLite::Database& db, const char* entityType) {
  // A saved list comes back in this order, not in the order it had in memory: records b and a,
  // both without created_at, return as a, b.
  SQLite::Statement query(
      db, "SELECT payload FROM offline_entities WHERE entity_type = ? ORDER BY created_at, local_id");
  query.bind(1, entityType);
  QList<T> records;
  while (query.executeStep()) {
    const Json value = decode(query.getColumn(0).getString());
    // A payload that parses but is not an object is left out, while a malformed one throws from
    // decode and ends the load.
    if (value.is_object()) records.append(T::fromJson(value));
  }
  return records;
}

// Deletes the rows of the type and inserts the given list, so an empty list clears the type. It
// relies on the transaction opened in write: without it, a failure after the delete would lose the
// old rows.
template <class T>
void replaceEntities(SQLite::Database& db, const char* entityType, const QList<T>& records) {
  SQLite::Statement remove(db, "DELETE FROM offline_entities WHERE entity_type = ?");
  remove.bind(1, entityType);
  remove.exec();
  SQLite::Statement insert(db,
                           "INSERT INTO offline_entities (entity_type, local_id, sync_status, amount, "
                           "created_at, payload) VALUES (?, ?, ?, ?, ?, ?);");
  for (const T& record : records) {
    const StoredEntity row = entity(record);
    insert.bind(1, entityType);
    insert.bind(2, utf8(row.localId));
    insert.bind(3, utf8(enumName(row.status)));
    insert.bind(4, row.amount);
    if (row.createdAt) {
      insert.bind(5, utf8(row.createdAt->toIso8601()));
    } else {
      // Binding the index alone stores NULL. It must be done explicitly, because reset keeps the
      // bindings and the time of the previous record would be stored again.
      insert.bind(5);
    }
    insert.bind(6, row.payload.dump());
    // Two records with the same localId break the primary key, so the insert throws and write
    // rolls the whole save back.
    insert.exec();
    // SQLite refuses new bindings on a statement that has been stepped until it is reset.
    insert.reset();
  }
}

}  // namespace

OfflineStore::OfflineStore(const Clock& clock) : clock_(clock) {}

// Worked out on first use and then kept, so later calls do not ask for the data directory again.
const QString& OfflineStore::path() {
  if (path_.isEmpty()) {
    path_ = QDir(AppDataDirectory::storvellaDirectory()).filePath(QStringLiteral("storvella_pos.sqlite"));
  }
  return path_;
}

// A missing file and a file without the device or business row both give an empty answer; content
// that cannot be read throws instead.
std::optional<OfflineDatabaseState> OfflineStore::load() {
  if (!QFileInfo::exists(path())) return std::nullopt;
  SQLite::Database db = open(path());
  std::optional<State> state = readProfiles(db);
  if (!state) return std::nullopt;
  // Record is deduced from the list member itself, so a list added to forEachList needs no change
  // here.
  forEachList(ListOrder::load, [&](const auto& list) {
    using Record = typename std::remove_cvref_t<decltype((*state).*(list.member))>::value_type;
    (*state).*(list.member) = readEntities<Record>(db, list.entityType);
  });
  return state;
}

// Fills the four profiles and leaves the lists empty. The answer suits saveMetadata but must not
// go to save, which would replace the stored lists with empty ones.
std::optional<OfflineDatabaseState> OfflineStore::loadProfiles() {
  if (!QFileInfo::exists(path())) return std::nullopt;
  const std::optional<FileStamp> before = stampOf(path());
  // Without a stamp there is nothing to compare, so the file is read afresh.
  if (before && profilesRead_ && profilesRead_->first == *before) return profilesRead_->second;
  profilesRead_.reset();
  std::optional<OfflineDatabaseState> state;
  {
    // The inner block closes the connection before the file is stamped again. stampOf opens and
    // closes the file itself, and under POSIX locking closing any descriptor drops the locks this
    // process holds on that file.
    SQLite::Database db = open(path());
    state = readProfiles(db);
  }
  // Kept only when nothing wrote the file while it was read.
  if (state && before && stampOf(path()) == before) profilesRead_.emplace(*before, *state);
  return state;
}

// None when the stamp cannot tell one content of the file from another: a write-ahead
// log or a journal beside it (commits that do not raise the counter, or a write that
// has not finished), or a header that cannot be read.
std::optional<OfflineStore::FileStamp> OfflineStore::stampOf(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  struct stat before {};
  if (::stat((file + "-wal").constData(), &before) == 0 ||
      ::stat((file + "-journal").constData(), &before) == 0) {
    return std::nullopt;
  }
  const int descriptor = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  // 28 bytes reach just to the end of the counter, which fills bytes 24 to 27.
  unsigned char header[28] = {};
  struct stat status {};
  // A short read, as from an empty file, counts as unreadable. The descriptor is closed before the
  // result is judged, so no return path leaks it.
  const bool read = ::fstat(descriptor, &status) == 0 &&
                    ::pread(descriptor, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ::close(descriptor);
  // Bytes 18 and 19 are 1 in rollback-journal mode, where every commit raises the
  // big-endian counter at byte 24.
  if (!read || header[18] != 1 || header[19] != 1) return std::nullopt;
  FileStamp stamp;
  // Device and inode tell a file that was replaced under the same path from one that was changed
  // in place.
  stamp.device = static_cast<quint64>(status.st_dev);
  stamp.inode = static_cast<quint64>(status.st_ino);
  stamp.size = static_cast<qint64>(status.st_size);
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005.
  stamp.modifiedNs = static_cast<qint64>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  // Header bytes 0, 0, 1, 2 give 258. Each byte is widened to quint32 first, since a plain
  // unsigned char would become a signed int and a high first byte would not fit after the shift by
  // 24.
  stamp.changeCounter = (quint32(header[24]) << 24) | (quint32(header[25]) << 16) |
                        (quint32(header[26]) << 8) | quint32(header[27]);
  return stamp;
}

// Reads this one list without looking at the profiles, so it also answers for a file from which
// load gives nothing.
QList<LocalServiceItem> OfflineStore::loadServices() {
  if (!QFileInfo::exists(path())) return {};
  SQLite::Database db = open(path());
  return readEntities<LocalServiceItem>(db, "services");
}

void OfflineStore::save(const OfflineDatabaseState& state) { write(state, Scope::everything); }

void OfflineStore::saveMetadata(const OfflineDatabaseState& state) { write(state, Scope::metadata); }

// Compares the four profiles only: a difference in the lists is neither noticed nor written.
// Returns true when something was written.
bool OfflineStore::saveMetadataIfChanged(const OfflineDatabaseState& stored,
                                         const OfflineDatabaseState& next) {
  // The cookie never reaches the file, so a change of it alone writes nothing.
  const auto sameSession = [](LocalCloudSession a, LocalCloudSession b) {
    // Both sessions are copies, so clearing them leaves the caller's states as they were.
    a.authCookie.clear();
    b.authCookie.clear();
    return a == b;
  };
  if (stored.deviceProfile == next.deviceProfile && stored.businessProfile == next.businessProfile &&
      stored.hardwareProfile == next.hardwareProfile && sameSession(stored.cloudSession, next.cloudSession)) {
    return false;
  }
  saveMetadata(next);
  return true;
}

// The record shares the transaction with the profiles, so both are stored or neither is. It is
// written after them, so a key equal to a profile key would replace that profile row.
void OfflineStore::saveMetadataWithRecord(const OfflineDatabaseState& state, const char* key,
                                          const Json& record) {
  write(state, Scope::metadata, std::make_pair(key, record));
}

void OfflineStore::write(const OfflineDatabaseState& state, Scope scope,
                         std::optional<std::pair<const char*, Json>> record) {
  // SQLite creates a missing file but not a missing folder, so the folder has to exist before
  // open.
  AppDataDirectory::ensureDirectory(QFileInfo(path()).absolutePath());
  SQLite::Database db = open(path());
  // IMMEDIATE takes the write lock at once, so a competing writer shows up here and not halfway
  // through. It stands outside the try because a failed BEGIN leaves nothing to roll back.
  db.exec("BEGIN IMMEDIATE");
  try {
    writeMeta(db, kDeviceProfile, state.deviceProfile.toJson());
    writeMeta(db, kBusinessProfile, state.businessProfile.toJson());
    writeMeta(db, kHardwareProfile, state.hardwareProfile.toJson());
    writeMeta(db, kCloudSession, state.cloudSession.toJson());
    if (record) writeMeta(db, record->first, std::move(record->second));
    if (scope == Scope::everything) {
      forEachList(ListOrder::save,
                  [&](const auto& list) { replaceEntities(db, list.entityType, state.*(list.member)); });
    }
    db.exec("COMMIT");
  } catch (...) {
    // Any failure after BEGIN, that of COMMIT included, undoes profiles, record and lists together
    // before the exception travels on.
    db.exec("ROLLBACK");
    throw;
  }
}

void OfflineStore::writeMeta(SQLite::Database& db, const char* key, Json record) {
  // Dropped before the row is written, so a write that fails partway cannot leave an outdated
  // answer in place.
  profilesRead_.reset();
  // The session cookie lives in secure storage only.
  if (std::string_view(key) == kCloudSession) record = withBlankCookie(std::move(record));
  SQLite::Statement upsert(db,
                           "INSERT INTO offline_meta (key, payload, updated_at) VALUES (?, ?, ?) "
                           "ON CONFLICT(key) DO UPDATE SET payload = excluded.payload, "
                           "updated_at = excluded.updated_at;");
  upsert.bind(1, key);
  upsert.bind(2, record.dump());
  upsert.bind(3, utf8(clock_.now().toLocal().toIso8601()));
  upsert.exec();
}

// Removes the whole database file; the next save creates it and its tables again through open. A
// missing file is no error, but a failed removal throws.
void OfflineStore::clear() {
  profilesRead_.reset();
  if (!QFileInfo::exists(path())) return;
  if (!QFile::remove(path())) throw FileSystemError("Cannot delete " + utf8(path()));
}

// Gives none for a missing file, a missing row and a payload that is not an object.
std::optional<Json> OfflineStore::loadRecord(const char* key) {
  if (!QFileInfo::exists(path())) return std::nullopt;
  SQLite::Database db = open(path());
  return readMeta(db, key);
}

// A single upsert is atomic by itself, so no explicit transaction is needed. The record should be
// a JSON object, as loadRecord reports anything else as absent.
void OfflineStore::saveRecord(const char* key, const Json& record) {
  AppDataDirectory::ensureDirectory(QFileInfo(path()).absolutePath());
  SQLite::Database db = open(path());
  writeMeta(db, key, record);
}

// A key without a row, or a missing file, is no error.
void OfflineStore::removeRecord(const char* key) {
  if (!QFileInfo::exists(path())) return;
  SQLite::Database db = open(path());
  SQLite::Statement remove(db, "DELETE FROM offline_meta WHERE key = ?");
  remove.bind(1, key);
  remove.exec();
}

// Reads the row through readMeta because readProfiles would blank the cookie. A cookie of white
// space alone counts as none; otherwise the text is returned untrimmed.
std::optional<QString> OfflineStore::readLegacyCloudAuthCookie() {
  if (!QFileInfo::exists(path())) return std::nullopt;
  SQLite::Database db = open(path());
  const std::optional<Json> session = readMeta(db, kCloudSession);
  if (!session) return std::nullopt;
  const Json& cookie = json::field(*session, "authCookie");
  if (!cookie.is_string()) return std::nullopt;
  const QString text = json::readText(cookie);
  if (text.trimmed().isEmpty()) return std::nullopt;
  return text;
}

// Writing the session back is enough, since writeMeta blanks the cookie. A caller that wants the
// cookie has to read it before this or any save, as both erase it from the row.
void OfflineStore::scrubLegacyCloudAuthCookie() {
  if (!QFileInfo::exists(path())) return;
  SQLite::Database db = open(path());
  const std::optional<Json> session = readMeta(db, kCloudSession);
  if (session) writeMeta(db, kCloudSession, *session);
}

namespace {

// Turns the empty answer into an exception, for callers that cannot work without a state.
OfflineDatabaseState required(std::optional<OfflineDatabaseState> state) {
  if (!state) throw StateError(QStringLiteral("Offline database is not initialized."));
  return std::move(*state);
}

}  // namespace

OfflineDatabaseState requireOfflineState(OfflineStore& store) { return required(store.load()); }

// The lists in this answer are empty; code that needs them has to use requireOfflineState.
OfflineDatabaseState requireProfiles(OfflineStore& store) { return required(store.loadProfiles()); }
