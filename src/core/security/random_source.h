#pragma once

#include <QByteArray>

// Where secrets and nonces come from. Injected so tests can fix the bytes.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // `count` independent uniform bytes.
  virtual QByteArray bytes(int count) = 0;
};

// The operating system's cryptographically secure source (OpenSSL's RAND_bytes).
class SecureRandomSource final : public RandomSource {
 public:
  QByteArray bytes(int count) override;
  static SecureRandomSource& instance();
};
