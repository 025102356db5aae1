#include "core/support/app_config.h"

#include <QByteArray>

#include "build_config.h"

namespace {

QString fromEnvironment(const char* name, const char* fallback) {
  const QString value = qEnvironmentVariable(name).trimmed();
  return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

}  // namespace

namespace AppConfig {

QString defaultCloudBaseUrl() {
  return fromEnvironment("STORVELLA_CLOUD_URL", STORVELLA_BUILD_DEFAULT_CLOUD_URL);
}

QString updateManifestUrl() {
  return fromEnvironment("STORVELLA_UPDATE_MANIFEST_URL", STORVELLA_BUILD_DEFAULT_UPDATE_MANIFEST_URL);
}

QString probeFallback() {
  return fromEnvironment("STORVELLA_PROBE_FALLBACK", STORVELLA_BUILD_DEFAULT_PROBE_FALLBACK);
}

QString appVersion() { return QStringLiteral(STORVELLA_APP_VERSION); }

}  // namespace AppConfig
