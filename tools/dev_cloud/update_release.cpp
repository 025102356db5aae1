/*
 * Builds a release's JSON manifest and scripts it beside the installer, deriving digest and size
 * from the served bytes unless the release overrides them.
 */
#include "update_release.h"

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace devcloud {

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  // Two hex digits plus the terminating null: byte 10 becomes "0a".
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// value_or evaluates its argument first, so the installer is hashed even when sha256 is set.
std::string updateManifestJson(const UpdateRelease& release) {
  // ordered_json keeps the keys in this written order.
  const nlohmann::ordered_json manifest = {
      {"version", release.version},
      {"artifacts",
       {{"windowsSetup",
         {{"path", release.path.value_or(release.fileName)},
          {"fileName", release.fileName},
          {"sha256", release.sha256.value_or(sha256Hex(release.installer))},
          {"sizeBytes", release.sizeBytes.value_or(static_cast<long long>(release.installer.size()))}}}}},
  };
  return manifest.dump();
}

void installUpdateRoutes(DevCloudServer& server, const UpdateRelease& release) {
  const Reply manifest{200, "application/json", updateManifestJson(release), {}};
  const Reply installer{200, "application/octet-stream", release.installer, {}};
  for (const char* method : {"GET", "HEAD"}) {
    server.script(method, "/updates/manifest.json", manifest);
    // An overridden path changes only the manifest; the installer stays under fileName.
    server.script(method, "/updates/" + release.fileName, installer);
  }
}

}  // namespace devcloud
