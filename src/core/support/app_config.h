#pragma once

#include <QString>

// Network addresses are configuration: each comes from its environment variable
// when that is set and not blank, else from the build's default.
namespace AppConfig {

// STORVELLA_CLOUD_URL: the cloud base address used when a session has none.
QString defaultCloudBaseUrl();
// STORVELLA_UPDATE_MANIFEST_URL: where the update check reads its manifest.
QString updateManifestUrl();
// STORVELLA_PROBE_FALLBACK: host:port of the last-resort reachability probe (empty: none).
QString probeFallback();
// The program's version text.
QString appVersion();

}  // namespace AppConfig
