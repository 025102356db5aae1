#pragma once

#include <QByteArray>
#include <QString>

// The few primitives the program needs, over OpenSSL. Failures throw
// std::runtime_error with a fixed text; no key or data ever goes into it.
namespace crypto {

QByteArray sha256(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& message);

struct GcmSealed {
  QByteArray ciphertext;  // as long as the plaintext
  QByteArray tag;         // 16 bytes
};
// AES-256-GCM with a 32-byte key, a 12-byte nonce and no additional data.
GcmSealed aes256GcmEncrypt(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext);

// Lower-case hex, two digits per byte.
inline QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// One byte per UTF-16 code unit, its low eight bits: the byte form that the device
// identity hashes (equal to the ASCII bytes for ASCII text).
QByteArray lowBytes(const QString& text);

}  // namespace crypto
