/*
 * Looks up the program's settings in the environment when asked, with values fixed at build time
 * as the defaults, so nothing is cached and a changed variable counts from the next call. The
 * probe address can also be derived from the cloud address, and the deadline is parsed as a
 * number.
 */
#include "core/support/app_config.h"

#include <QByteArray>
#include <QUrl>

#include "build_config.h"

namespace {

// An unset variable reads as empty text, so unset and blank both give the fallback. Only the
// variable's value is trimmed; the fallback is returned as built.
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
  const QString configured =
      fromEnvironment("STORVELLA_PROBE_FALLBACK", STORVELLA_BUILD_DEFAULT_PROBE_FALLBACK);
  if (!configured.isEmpty()) return configured;
  const QUrl cloud(defaultCloudBaseUrl().trimmed());
  // Without a host there is nothing to probe, so the result is empty text.
  if (!cloud.isValid() || cloud.host().isEmpty()) return QString();
  // An https address without a port gives 443 and an http one 80; a port named in the address, say
  // 8443, wins over both.
  const int defaultPort = cloud.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443;
  // An IPv6 address keeps its brackets, so the port still follows the last colon.
  const QString host =
      cloud.host().contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(cloud.host()) : cloud.host();
  return QStringLiteral("%1:%2").arg(host).arg(cloud.port(defaultPort));
}

QString supportChatBaseUrl() {
  return fromEnvironment("STORVELLA_CHAT_BASE_URL", STORVELLA_BUILD_DEFAULT_CHAT_BASE_URL);
}

QString supportPhone() {
  return fromEnvironment("STORVELLA_SUPPORT_PHONE", STORVELLA_BUILD_DEFAULT_SUPPORT_PHONE);
}

QString supportEmail() {
  return fromEnvironment("STORVELLA_SUPPORT_EMAIL", STORVELLA_BUILD_DEFAULT_SUPPORT_EMAIL);
}

std::chrono::milliseconds cloudDeadline() {
  bool ok = false;
  // "1500" gives 1.5 seconds; "60s", "0", "-5" or a number too large for an int gives the default.
  const int value = qEnvironmentVariable("STORVELLA_CLOUD_DEADLINE_MS").trimmed().toInt(&ok);
  return ok && value > 0 ? std::chrono::milliseconds(value) : kDefaultCloudDeadline;
}

QString appVersion() { return QStringLiteral(STORVELLA_APP_VERSION); }

}  // namespace AppConfig
