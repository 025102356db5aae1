/*
 * Derives the device id and the proof from one stored secret. Both stableDeviceId and buildProof
 * first await that secret and then pass it to a plain function that hashes it, so their results
 * carry it only in hashed form. Machine facts and the counter code form the fingerprint, which
 * likewise enters the proof only as a hash.
 */
#include "core/security/device_identity_service.h"

#include <QStringList>

#include "core/security/crypto.h"

QCoro::Task<QString> DeviceIdentityService::loadOrCreateDeviceSecret() {
  return loadOrCreateSecret(store_.storage(), secure_entry::deviceSecret, random_);
}

// The order, the labels and the separator are all part of the hashed text, so changing any of them
// changes both hashes of the proof.
QString DeviceIdentityService::fingerprint(const QString& counterCode) const {
  const auto env = [this](const char* name) { return facts_.environmentValue(QString::fromLatin1(name)); };
  return QStringList{
      QStringLiteral("v=1"),
      QStringLiteral("os=windows"),
      QStringLiteral("osVersion=") + facts_.operatingSystemVersion(),
      QStringLiteral("hostname=") + facts_.hostName(),
      QStringLiteral("counter=") + counterCode,
      QStringLiteral("computer=") + env("COMPUTERNAME"),
      QStringLiteral("userDomain=") + env("USERDOMAIN"),
      QStringLiteral("processor=") + env("PROCESSOR_IDENTIFIER"),
      QStringLiteral("arch=") + env("PROCESSOR_ARCHITECTURE"),
      QStringLiteral("cores=") + QString::number(facts_.processorCount()),
  }
      .join(QLatin1Char('|'));
}

namespace {

// Half of the 64 hex digits are kept, which makes an id of 39 characters with "device-".
QString deviceIdFor(const QString& secret) {
  const QString digest = crypto::hex(
      crypto::sha256(crypto::lowBytes(QString::fromLatin1(DeviceIdentityService::kDeviceIdPrefix) + secret)));
  return QStringLiteral("device-") + digest.left(32);
}

DeviceIdentityProof proofFor(const QString& secret, const QString& fingerprint, const QString& deviceId) {
  DeviceIdentityProof proof;
  proof.fingerprintHash = crypto::hex(crypto::sha256(crypto::lowBytes(fingerprint)));
  // The middle "1" matches the default of fingerprintVersion; the two have to change together.
  const QString message = deviceId + QStringLiteral("|1|") + proof.fingerprintHash;
  proof.deviceKeyProof = crypto::hex(crypto::hmacSha256(crypto::lowBytes(secret), crypto::lowBytes(message)));
  return proof;
}

}  // namespace

QCoro::Task<QString> DeviceIdentityService::stableDeviceId() {
  const QString secret = co_await loadOrCreateDeviceSecret();
  co_return deviceIdFor(secret);
}

// The texts are taken by value because the coroutine may suspend at the co_await, when references
// to a caller's temporaries could already dangle.
QCoro::Task<DeviceIdentityProof> DeviceIdentityService::buildProof(QString counterCode, QString deviceId) {
  const QString secret = co_await loadOrCreateDeviceSecret();
  co_return proofFor(secret, fingerprint(counterCode), deviceId);
}
