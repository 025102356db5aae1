#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <optional>

#include "core/values/json.h"

// AES-256-GCM decryption of backup files written against OpenSSL directly, apart from
// the backup service's own code, so tests check the file and not the code twice.
inline std::optional<QByteArray> decryptBackupPayload(const QString& keyText, const QByteArray& nonce,
                                                      const QByteArray& tag, const QByteArray& ciphertext) {
  unsigned char key[SHA256_DIGEST_LENGTH];
  const QByteArray keyBytes = keyText.toUtf8();
  SHA256(reinterpret_cast<const unsigned char*>(keyBytes.constData()), keyBytes.size(), key);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  QByteArray plain(ciphertext.size(), '\0');
  int length = 0;
  int finalLength = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, nonce.size(), nullptr);
  EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, reinterpret_cast<const unsigned char*>(nonce.constData()));
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &length,
                    reinterpret_cast<const unsigned char*>(ciphertext.constData()), ciphertext.size());
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, tag.size(), const_cast<char*>(tag.constData()));
  const int ok =
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength);
  EVP_CIPHER_CTX_free(ctx);
  if (ok != 1) return std::nullopt;
  return plain;
}

// The state document inside a backup file, or none when the file or the key is wrong.
inline std::optional<Json> readBackupState(const QString& path, const QString& keyText) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const Json document = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!document.is_object()) return std::nullopt;
  auto hex = [](const Json& value) {
    return QByteArray::fromHex(QByteArray::fromStdString(value.get<std::string>()));
  };
  const std::optional<QByteArray> plain =
      decryptBackupPayload(keyText, hex(document["encryption"]["nonce"]), hex(document["encryption"]["mac"]),
                           hex(document["ciphertext"]));
  if (!plain) return std::nullopt;
  return Json::parse(plain->toStdString(), nullptr, false);
}
