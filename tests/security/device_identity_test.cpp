/*
 * Checks that a device's id and proof are derived from a stored secret and the machine's facts,
 * and that the backup key is a separate secret with the same rules. Both services work through one
 * session store over in-memory storage and draw from a predictable byte source, so results can be
 * compared with fixed values. A secret is created at its first use and only read after that,
 * unless the stored text is too short.
 */
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "core/security/device_identity_service.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/local_database_key_manager.h"
#include "support/fixed_random_source.h"
#include "support/run_task.h"

namespace {

// Has the form the service creates itself, 64 lower-case hex digits. The digests expected below
// hold for this value only.
const QString kSecret = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Stands in for the machine. The fields are public so that a test can change a fact between two
// calls, and a variable missing from env gives an empty string, not an error.
class FixedFacts final : public RuntimeFacts {
 public:
  QString environmentValue(const QString& name) const override { return env.value(name); }
  QString hostName() const override { return host; }
  QString operatingSystemVersion() const override { return os; }
  int processorCount() const override { return cores; }

  QHash<QString, QString> env{{"USERDOMAIN", "SHOP"},
                              {"PROCESSOR_IDENTIFIER", "Intel64 Family 6"},
                              {"PROCESSOR_ARCHITECTURE", "AMD64"}};
  // A Latin-1 letter and a rupee sign: each code unit is hashed as its low byte.
  QString host = QStringLiteral("Café-₹-PC");
  QString os = QStringLiteral("Windows 11 Pro 10.0.22631");
  int cores = 8;
};

// The pattern accepts any number of digits, so the length is compared separately. Upper-case
// digits fail.
bool isLowerHex(const QString& text, int length) {
  return text.size() == length && QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(text).hasMatch();
}

class DeviceIdentityTest : public ::testing::Test {
 protected:
  // Each member is built on those above it, so the order of these declarations matters.
  InMemorySecureStorage storage;
  SecureSessionStore store{storage};
  // The bytes count up from 0xA0, so the first 32 run from a0 to bf; written as hex they are the
  // 64 characters expected of a new secret.
  FixedRandomSource random{0xA0};
  FixedFacts facts;
  DeviceIdentityService identity{store, random, facts};
  LocalDatabaseKeyManager keys{store, random};
};

// Expected digests were computed apart from this code (Python hashlib/hmac over the
// low byte of each UTF-16 code unit).
TEST_F(DeviceIdentityTest, IdFingerprintAndProofMatchKnownDigests) {
  storage.set("storvella.device.secret", kSecret);
  EXPECT_EQ(runTask(identity.stableDeviceId()), "device-fa83e69871e17329bd85fd78b1ea92af");
  // The fingerprint text keeps the host name's letters whole. Only the hashing reduces them,
  // U+00E9 to the byte E9 and U+20B9 to B9.
  EXPECT_EQ(identity.fingerprint("A1"),
            "v=1|os=windows|osVersion=Windows 11 Pro 10.0.22631|hostname=Café-₹-PC|counter=A1|computer=|"
            "userDomain=SHOP|processor=Intel64 Family 6|arch=AMD64|cores=8");

  const DeviceIdentityProof proof =
      runTask(identity.buildProof("A1", "device-fa83e69871e17329bd85fd78b1ea92af"));
  EXPECT_EQ(proof.fingerprintHash, "c167e48798c5ab90968d6eb119fce3ea890193e941d45b6c9b194ade445083c8");
  EXPECT_EQ(proof.fingerprintVersion, 1);
  EXPECT_EQ(proof.deviceKeyProof, "fc45be28ea76bf852c1b2bb247bc2b1ffbe0aefaf266d89d804237fb4077aa03");
  // The proof covers the id that is passed in, so the same secret and machine give another value
  // for another id.
  EXPECT_EQ(runTask(identity.buildProof("A1", "device-given")).deviceKeyProof,
            "ea45e9adc7dcc3e97e13ae0c85cdae3783f7930aff71dab58224e8ea9e386bfc");
  EXPECT_EQ(storage.writes, 0) << "a stored secret is only read";

  // Nothing is cached: a change of the machine changes the proof.
  facts.cores = 4;
  EXPECT_NE(runTask(identity.buildProof("A1", "device-given")), proof);
}

TEST_F(DeviceIdentityTest, SecretIsCreatedOnceAsLowerHexAndKept) {
  const QString secret = runTask(identity.loadOrCreateDeviceSecret());
  EXPECT_EQ(secret, "a0a589e1c46221796c3dafa6d4ebe802c0877f146a01663125035539575b6a6a");
  EXPECT_EQ(storage.entries().value("storvella.device.secret"), secret);
  const QString id = runTask(identity.stableDeviceId());
  // The prefix "device-" is seven characters long, so the 32 hex digits start at position 7.
  EXPECT_TRUE(id.startsWith("device-") && isLowerHex(id.mid(7), 32)) << id.toStdString();
  EXPECT_EQ(runTask(identity.stableDeviceId()), id);
  EXPECT_EQ(runTask(identity.loadOrCreateDeviceSecret()), secret);
  // Of the four calls above only the first found nothing stored; the others read the secret back,
  // which leaves one write and one draw.
  EXPECT_EQ(storage.writes, 1);
  EXPECT_EQ(random.draws(), 1);

  // Another service over the same store (a restart) gives the same id.
  DeviceIdentityService restarted(store, random, facts);
  EXPECT_EQ(runTask(restarted.stableDeviceId()), id);
}

TEST_F(DeviceIdentityTest, StoredSecretsAreKeptFrom32CharactersAndReplacedBelow) {
  // Length alone decides. Forty characters that are not hex are kept as they are and 32 are just
  // enough, while 31 or none lead to a new secret that overwrites the old entry.
  struct Case {
    QString entry;
    QString stored;
    bool kept;
  };
  const QString forty = QStringLiteral("not hex at all, but forty characters!!!!");
  const QString thirtyOne = QString(31, QLatin1Char('x'));
  const QString thirtyTwo = QString(32, QLatin1Char('y'));
  const Case cases[] = {
      {"storvella.device.secret", forty, true},      {"storvella.device.secret", thirtyTwo, true},
      {"storvella.device.secret", thirtyOne, false}, {"storvella.device.secret", "", false},
      {"storvella.backup.key", forty, true},         {"storvella.backup.key", thirtyOne, false}};
  for (const Case& c : cases) {
    // Storage, store and services are new for each row and hide the fixture's, so the count of
    // writes belongs to this row alone. The random source is shared, so only the form of a new
    // value is checked, not its digits.
    InMemorySecureStorage storage;
    storage.set(c.entry, c.stored);
    SecureSessionStore store(storage);
    DeviceIdentityService identity(store, random, facts);
    LocalDatabaseKeyManager keys(store, random);
    const bool isDevice = c.entry == "storvella.device.secret";
    const QString value =
        runTask(isDevice ? identity.loadOrCreateDeviceSecret() : keys.loadOrCreateBackupKey());
    if (c.kept) {
      EXPECT_EQ(value, c.stored);
      EXPECT_EQ(storage.writes, 0);
    } else {
      EXPECT_TRUE(isLowerHex(value, 64)) << value.toStdString();
      EXPECT_EQ(storage.entries().value(c.entry), value);
    }
  }
}

TEST_F(DeviceIdentityTest, ReplacedSecretGivesANewId) {
  // One character too short, so the first call replaces it before deriving an id.
  storage.set("storvella.device.secret", QString(31, QLatin1Char('x')));
  const QString first = runTask(identity.stableDeviceId());
  storage.set("storvella.device.secret", kSecret);
  EXPECT_NE(runTask(identity.stableDeviceId()), first);
  // Putting the known secret back brings its known id at once, so the service cannot be holding on
  // to the secret it created earlier.
  EXPECT_EQ(runTask(identity.stableDeviceId()), "device-fa83e69871e17329bd85fd78b1ea92af");
}

TEST_F(DeviceIdentityTest, BackupKeyIsItsOwnEntryAndFailuresReachTheCaller) {
  const QString key = runTask(keys.loadOrCreateBackupKey());
  EXPECT_TRUE(isLowerHex(key, 64));
  EXPECT_EQ(runTask(keys.loadOrCreateBackupKey()), key);
  // Asking for the backup key must not create the device secret as a side effect, since each has
  // its own entry.
  EXPECT_FALSE(storage.entries().contains("storvella.device.secret"));

  InMemorySecureStorage failing;
  failing.failWrites = true;
  SecureSessionStore failingStore(failing);
  LocalDatabaseKeyManager failingKeys(failingStore, random);
  // A key that could not be stored would be a different one at the next request, so the caller
  // gets the error and never the key.
  EXPECT_THROW(runTask(failingKeys.loadOrCreateBackupKey()), SecureStorageError);
  EXPECT_TRUE(failing.entries().isEmpty()) << "a failed write leaves nothing stored";
}

}  // namespace
