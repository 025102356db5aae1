#pragma once

#include <QString>

#include <QCoroTask>

#include "core/security/random_source.h"
#include "core/security/runtime_facts.h"
#include "core/security/secure_storage.h"

// What the sign-in and sync requests carry to prove the device.
struct DeviceIdentityProof {
  QString fingerprintHash;     // 64 lower-case hex digits
  int fingerprintVersion = 1;  // always 1
  QString deviceKeyProof;      // 64 lower-case hex digits

  friend bool operator==(const DeviceIdentityProof&, const DeviceIdentityProof&) = default;
};

// The device secret ("storvella.device.secret"), the stable device id derived from
// it, and the proof that binds the secret to this machine's fingerprint. Every text
// here is hashed one byte per UTF-16 code unit (its low eight bits).
class DeviceIdentityService {
 public:
  DeviceIdentityService(SecureSessionStore& store, RandomSource& random = SecureRandomSource::instance(),
                        const RuntimeFacts& facts = SystemRuntimeFacts::instance())
      : store_(store), random_(random), facts_(facts) {}

  QCoro::Task<QString> loadOrCreateDeviceSecret();
  // "device-" and the first 32 hex digits of SHA-256(prefix + secret).
  QCoro::Task<QString> stableDeviceId();
  // Recomputed on every call, so it follows changes of the machine and the secret.
  QCoro::Task<DeviceIdentityProof> buildProof(QString counterCode, QString deviceId);

  // The version-1 fingerprint text of this machine for `counterCode`.
  QString fingerprint(const QString& counterCode) const;

  // The fixed 21-character text hashed before the secret for the device id.
  static constexpr const char* kDeviceIdPrefix = "storvella-pos-device:";

 private:
  SecureSessionStore& store_;
  RandomSource& random_;
  const RuntimeFacts& facts_;
};
