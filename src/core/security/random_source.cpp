/*
 * Fills a buffer from OpenSSL and throws if that fails, so unfilled bytes are never returned.
 */
#include "core/security/random_source.h"

#include <openssl/rand.h>

#include <stdexcept>

QByteArray SecureRandomSource::bytes(int count) {
  QByteArray buffer(count, Qt::Uninitialized);
  // A count of zero skips the call and gives an empty array.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), count) != 1) {
    throw std::runtime_error("The secure random source failed.");
  }
  return buffer;
}

SecureRandomSource& SecureRandomSource::instance() {
  static SecureRandomSource source;
  return source;
}
