#pragma once

#include <optional>
#include <string>

#include "dev_cloud_server.h"

namespace devcloud {

// One published release of the program: the manifest at /updates/manifest.json and
// the installer next to it at /updates/<fileName>.
struct UpdateRelease {
  std::string version = "1.0.15";
  std::string fileName = "storvella-pos-setup-1.0.15.exe";
  std::string installer = "Storvella POS demo installer 1.0.15\n";
  std::optional<std::string> path;     // the manifest's "path"; default: fileName, beside the manifest
  std::optional<std::string> sha256;   // default: the installer's real digest
  std::optional<long long> sizeBytes;  // default: the installer's real size
};

// The SHA-256 of `bytes` in lower-case hexadecimal.
std::string sha256Hex(const std::string& bytes);

// The manifest JSON the routes serve for `release`.
std::string updateManifestJson(const UpdateRelease& release);

// Serves the release's manifest and installer (replacing earlier update routes).
void installUpdateRoutes(DevCloudServer& server, const UpdateRelease& release);

}  // namespace devcloud
