/*
 * Checks encrypted backups from the written file back to the state they came from. The fixture
 * supplies a temporary data directory, a fixed clock and a predictable random source, so file
 * name, timestamp and nonce can be stated exactly. A test builds a service on these, runs
 * createBackup() to its end through runTask(), then inspects the directory or parses and decrypts
 * the file. The clock must be set before the backup runs, since the name and exportedAt come from
 * it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/offline/offline_backup_service.h"
#include "core/values/state_error.h"
#include "offline_store/sample_state.h"
#include "support/backup_reader.h"
#include "support/fixed_random_source.h"
#include "support/run_task.h"
#include "support/temp_data_dir.h"

namespace {

const QString kKeyText = QStringLiteral("backup-key-text");

// The key is captured in the lambda object, not copied into the coroutine frame, so the provider
// has to stay alive until the task has finished.
BackupKeyProvider keyProvider(QString key = kKeyText) {
  return [key]() -> QCoro::Task<QString> { co_return key; };
}

std::optional<QByteArray> decrypt(const QString& keyText, const QByteArray& nonce, const QByteArray& tag,
                                  const QByteArray& ciphertext) {
  return decryptBackupPayload(keyText, nonce, tag, ciphertext);
}

// A value that is not a JSON string throws here, while QByteArray::fromHex() skips characters that
// are not hex digits; lengths are therefore checked on the JSON text itself.
QByteArray fromHex(const Json& value) {
  return QByteArray::fromHex(QByteArray::fromStdString(value.get<std::string>()));
}

// Keeps the order in which Json iterates, so comparing with a list checks the position of the keys
// as well as their names.
QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, value] : object.items()) keys.append(QString::fromStdString(key));
  return keys;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BackupTest : public ::testing::Test {
 protected:
  QString backupsDir() const { return dir.filePath("backups"); }
  QStringList backupFiles() const { return QDir(backupsDir()).entryList(QDir::Files); }

  TempDataDir dir;
  // 15:00:05 in Kolkata is 09:30:05 UTC.
  FixedClock clock{DateTime::local(2025, 1, 31, 15, 0, 5)};
  FixedRandomSource random;
};

TEST_F(BackupTest, WritesTheEncryptedDocumentThatDecryptsToTheStateWithoutCookie) {
  OfflineBackupService service(keyProvider(), clock, random);
  const LocalBackupRecord record = runTask(service.createBackup(sampleState()));
  EXPECT_EQ(record.path, QDir(backupsDir()).filePath("storvella-pos-20250131-093005.json"));
  EXPECT_EQ(backupFiles(), QStringList({"storvella-pos-20250131-093005.json"}));

  const QByteArray bytes = readFile(record.path);
  // The spaces in the business name cannot trip this check, because the state appears in the file
  // as hex ciphertext.
  EXPECT_FALSE(bytes.contains(' ')) << "compact JSON";
  const Json document = Json::parse(bytes.toStdString());
  EXPECT_EQ(keysOf(document),
            QStringList({"schemaVersion", "appName", "exportedAt", "checksum", "encryption", "ciphertext"}));
  EXPECT_EQ(document["schemaVersion"], 2);
  EXPECT_EQ(document["appName"], "Storvella");
  EXPECT_EQ(document["exportedAt"], "2025-01-31T09:30:05.000Z");
  EXPECT_EQ(keysOf(document["encryption"]), QStringList({"algorithm", "nonce", "mac"}));
  EXPECT_EQ(document["encryption"]["algorithm"], "AES-256-GCM");
  EXPECT_EQ(document["encryption"]["nonce"], "000102030405060708090a0b");
  EXPECT_EQ(document["encryption"]["mac"].get<std::string>().size(), 32u);

  OfflineDatabaseState withoutCookie = sampleState();
  withoutCookie.cloudSession.authCookie.clear();
  const QString expectedPlain = json::dump(withoutCookie.toJson());
  const QByteArray ciphertext = fromHex(document["ciphertext"]);
  // GCM keeps the length of its input, so the hex text has two digits per plaintext byte. Bytes
  // are counted after toUtf8() because ₹ is one QString unit but three bytes.
  EXPECT_EQ(document["ciphertext"].get<std::string>().size(), 2u * expectedPlain.toUtf8().size());

  const auto plain = decrypt(kKeyText, fromHex(document["encryption"]["nonce"]),
                             fromHex(document["encryption"]["mac"]), ciphertext);
  ASSERT_TRUE(plain.has_value()) << "tag must verify";
  EXPECT_EQ(QString::fromUtf8(*plain), expectedPlain);
  EXPECT_TRUE(plain->contains(R"("authCookie":"")"));
  EXPECT_FALSE(bytes.contains("secret-cookie"));
  EXPECT_FALSE(decrypt("another key", fromHex(document["encryption"]["nonce"]),
                       fromHex(document["encryption"]["mac"]), ciphertext)
                   .has_value());
  EXPECT_EQ(QString::fromStdString(document["checksum"]), OfflineBackupService::checksum(expectedPlain));

  // The same inputs give the same bytes: the checked-in copy guards the format.
  EXPECT_EQ(bytes, readTestData("backup/storvella-pos-20250131-093005.json"));
}

TEST(BackupChecksum, IsFnv1aOverUtf16CodeUnits) {
  struct Case {
    QString text;
    const char* checksum;
  };
  // Empty text gives the FNV-1a starting value. For ₹ a single step follows: 0x811c9dc5 XOR 0x20b9
  // is 0x811cbd7c, and that times 0x01000193, cut to 32 bits, is 0xbc3e4a34. Hashing UTF-8 bytes
  // would take three steps and give another result.
  const Case cases[] = {{QString(), "811c9dc5"},
                        {QStringLiteral("abc"), "1a47e90b"},
                        {QStringLiteral("₹"), "bc3e4a34"},  // one unit 0x20B9, not three UTF-8 bytes
                        {QString::fromUtf8("\xF0\x9F\x98\x80"), "cb31c4b8"}};  // two surrogate units
  for (const Case& c : cases)
    EXPECT_EQ(OfflineBackupService::checksum(c.text), c.checksum) << c.text.toStdString();
}

TEST_F(BackupTest, LateEveningLocalTimeIsStampedWithTheUtcDate) {
  clock.set(DateTime::local(2025, 2, 1, 23, 30, 0));
  OfflineBackupService service(keyProvider(), clock, random);
  const LocalBackupRecord record = runTask(service.createBackup(sampleState()));
  EXPECT_EQ(QFileInfo(record.path).fileName(), "storvella-pos-20250201-180000.json");
  EXPECT_EQ(Json::parse(readFile(record.path).toStdString())["exportedAt"], "2025-02-01T18:00:00.000Z");
}

TEST_F(BackupTest, SecondBackupInTheSameSecondReplacesTheFirst) {
  OfflineBackupService service(keyProvider(), clock, random);
  const QString first = runTask(service.createBackup(sampleState())).path;
  const QByteArray firstBytes = readFile(first);
  // 0.4 s later is 09:30:05.4 UTC, still inside the second that the file name carries.
  clock.advanceMicroseconds(400000);
  const QString second = runTask(service.createBackup(sampleState())).path;
  EXPECT_EQ(first, second);
  EXPECT_EQ(backupFiles().size(), 1);
  EXPECT_NE(readFile(second), firstBytes) << "a fresh nonce per backup";
}

TEST_F(BackupTest, WithoutAKeyNoFileIsWritten) {
  OfflineBackupService service(nullptr, clock, random);
  try {
    runTask(service.createBackup(sampleState()));
    FAIL() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), "Encrypted backup key is required.");
  }
  EXPECT_TRUE(backupFiles().isEmpty());

  OfflineBackupService failing(
      []() -> QCoro::Task<QString> {
        // The unreachable co_return below makes this lambda a coroutine, so the exception is kept
        // in the task and rethrown where the task is awaited, not at the call.
        throw std::runtime_error("secure storage is locked");
        co_return QString();
      },
      clock, random);
  EXPECT_THROW(runTask(failing.createBackup(sampleState())), std::runtime_error);
  EXPECT_TRUE(backupFiles().isEmpty());
}

}  // namespace
