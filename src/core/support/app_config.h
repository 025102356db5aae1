#pragma once

#include <QString>

#include <chrono>

// Network addresses are configuration: each comes from its environment variable
// when that is set and not blank, else from the build's default.
namespace AppConfig {

// STORVELLA_CLOUD_URL: the cloud base address used when a session has none.
QString defaultCloudBaseUrl();
// STORVELLA_UPDATE_MANIFEST_URL: where the update check reads its manifest.
QString updateManifestUrl();
// STORVELLA_PROBE_FALLBACK: host:port of the last-resort reachability probe. Without
// one, the cloud's own host and port (from defaultCloudBaseUrl): a counter whose update
// host is down still counts as online while its cloud answers.
QString probeFallback();
// STORVELLA_CHAT_BASE_URL: the messaging service's click-to-chat address of the
// support link; the support number follows it directly.
QString supportChatBaseUrl();
// STORVELLA_SUPPORT_PHONE: the support telephone number as configured (any spelling;
// StorvellaSupportConfig keeps its digits).
QString supportPhone();
// STORVELLA_SUPPORT_EMAIL: the support e-mail address the refund policy names.
QString supportEmail();
// STORVELLA_CLOUD_DEADLINE_MS: the longest one cloud call may take, start to end
// (this default when unset or not a positive whole number of milliseconds).
constexpr std::chrono::milliseconds kDefaultCloudDeadline{60000};
std::chrono::milliseconds cloudDeadline();
// The program's version text.
QString appVersion();

}  // namespace AppConfig
