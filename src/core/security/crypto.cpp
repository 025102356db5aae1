/*
 * Wraps OpenSSL's one-call hash and HMAC functions and its stepwise cipher interface in functions
 * that take and return byte arrays. Encryption follows a fixed order: cipher, nonce length, key
 * and nonce, data, final step, tag. Each of these steps goes through check, so a failure throws
 * before any partial result can be returned. The functions share no state.
 */
#include "core/security/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>

namespace crypto {

namespace {

const unsigned char* bytesOf(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

// The EVP calls passed here report success as 1, so both 0 and negative results count as failures.
void check(int ok, const char* step) {
  if (ok != 1) throw std::runtime_error(std::string("Encryption failed: ") + step);
}

}  // namespace

QByteArray sha256(const QByteArray& data) {
  QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
  SHA256(bytesOf(data), static_cast<size_t>(data.size()), reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message) {
  QByteArray mac(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()), bytesOf(message),
            static_cast<size_t>(message.size()), reinterpret_cast<unsigned char*>(mac.data()), &length)) {
    throw std::runtime_error("HMAC failed.");
  }
  return mac;
}

// The caller supplies the nonce and must not repeat one under the same key, since GCM's guarantees
// depend on that.
GcmSealed aes256GcmEncrypt(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext) {
  // OpenSSL receives bare pointers without lengths for these two, so a shorter array would be read
  // past its end.
  if (key.size() != 32 || nonce.size() != 12)
    throw std::invalid_argument("AES-256-GCM needs a 32-byte key and a 12-byte nonce.");
  // The deleter frees the context on every way out, including a throw from check.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  if (!context) throw std::runtime_error("Encryption failed: context");
  EVP_CIPHER_CTX* ctx = context.get();
  // Selects the cipher alone; the key and nonce follow in a second call, after the nonce length is
  // set.
  check(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
  check(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr), "nonce length");
  check(EVP_EncryptInit_ex(ctx, nullptr, nullptr, bytesOf(key), bytesOf(nonce)), "key");
  GcmSealed sealed;
  sealed.ciphertext.resize(plaintext.size());
  int written = 0;
  auto* out = reinterpret_cast<unsigned char*>(sealed.ciphertext.data());
  // Empty plaintext skips this step: written stays 0 and the result is an empty ciphertext that
  // still gets its tag.
  if (!plaintext.isEmpty()) {
    check(EVP_EncryptUpdate(ctx, out, &written, bytesOf(plaintext), static_cast<int>(plaintext.size())),
          "update");
  }
  int finalWritten = 0;
  check(EVP_EncryptFinal_ex(ctx, out + written, &finalWritten), "final");
  sealed.ciphertext.resize(written + finalWritten);
  sealed.tag.resize(16);
  // The tag can be fetched only after the final step has completed it.
  check(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed.tag.data()), "tag");
  return sealed;
}

QByteArray lowBytes(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  // The mask drops the high byte: U+00E9 gives E9 and U+20AC gives AC. Switching to UTF-8 would
  // change the hashes of such texts.
  for (const QChar unit : text) bytes.append(static_cast<char>(unit.unicode() & 0xFF));
  return bytes;
}

}  // namespace crypto
