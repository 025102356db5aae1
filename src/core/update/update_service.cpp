/*
 * Fetches a release manifest over HTTP, decides whether it describes a newer version, and
 * downloads, verifies and starts the installer it names. A check turns what goes wrong into the
 * message of its UpdateCheckResult; the download takes such a result back and reports problems by
 * throwing StateError. The body is written to a temporary name and hashed as it arrives, and gets
 * its final name after size and SHA-256 have matched, so the launcher is handed a verified file.
 * Both operations are coroutines that use the service's members after waiting, so the service must
 * outlive them.
 */
#include "core/update/update_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>

#include <cmath>
#include <limits>

#include "core/network/bounded_reply_reader.h"
#include "core/network/http_reply_status.h"
#include "core/storage/app_data_directory.h"
#include "core/support/app_config.h"
#include "core/values/json.h"
#include "core/values/state_error.h"

namespace {

// Also the answer when the deadline passes, no HTTP status arrives or the body is not JSON, since
// each of these looks like having no real connection.
const QString kSkipped = QStringLiteral("Update check skipped. Internet is not available.");
const QString kInvalidManifest = QStringLiteral("Update manifest is invalid.");
const QString kMissingArtifact = QStringLiteral("Update manifest is missing artifact details.");
const QString kManifestTooLarge = QStringLiteral("Update manifest is too large.");
// Shared by three tests: the announced length, the running total and the final total.
const QString kSizeMismatch = QStringLiteral("Downloaded update size did not match release metadata.");

// The manifest is read leniently: a non-object is an empty object, a blank text is
// missing, a number is truncated and anything else (a number no 64-bit integer holds
// included) is 0.
Json mapOf(const Json& object, const char* key) {
  // Returning an empty object instead of failing lets lookups be chained: without "artifacts", the
  // inner "windowsSetup" lookup is empty too, its texts are blank, and the check ends with
  // kMissingArtifact.
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_object()) return Json::object();
  return object.at(key);
}

// A value of another type counts as missing, so a version written as the number 2 yields the
// fallback, not "2".
QString stringOf(const Json& object, const char* key, const QString& fallback = QString()) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_string()) return fallback;
  const QString text = QString::fromStdString(object.at(key).get<std::string>()).trimmed();
  return text.isEmpty() ? fallback : text;
}

qint64 intOf(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return 0;
  const Json& value = object.at(key);
  constexpr auto kMax = std::numeric_limits<qint64>::max();
  // Unsigned comes first because the JSON library also reports unsigned values as integers; a
  // value above 2^63 - 1 would otherwise turn negative in the signed read.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(kMax) ? 0 : static_cast<qint64>(number);
  }
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float()) {
    // A real past the integer range has no integer to truncate to; NaN fails both tests.
    const double number = std::trunc(value.get<double>());
    // The bound is 2^63 because a double holds it exactly, while the largest qint64 would round up
    // to it. The strict comparison keeps the cast within range.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    return number > -kLimit && number < kLimit ? static_cast<qint64>(number) : 0;
  }
  return 0;
}

// Treats the build number as one more part, so "1.0.14+15" gives 1, 0, 14, 15. Characters other
// than ASCII digits are dropped from a part, so "v1" reads as 1.
QList<qint64> versionParts(const QString& version) {
  QList<qint64> parts;
  for (const QString& part :
       QString(version).replace(QLatin1Char('+'), QLatin1Char('.')).split(QLatin1Char('.'))) {
    QString digits;
    for (const QChar c : part) {
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    // The conversion fails for a part without digits and for one too large for 64 bits; both count
    // as 0, which keeps later parts in their positions.
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    parts.append(ok ? value : 0);
  }
  return parts;
}

bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void deleteQuietly(const QString& path) {
  if (QFile::exists(path)) QFile::remove(path);
}

// Creates the folder on demand. The caller runs this inside a try block, because a FileSystemError
// must become a download failure there and not escape from a signal handler.
QString updatesDirectory() {
  const QString path = QDir(AppDataDirectory::storvellaDirectory()).filePath(QStringLiteral("updates"));
  AppDataDirectory::ensureDirectory(path);
  return path;
}

}  // namespace

// An error rules out an update whatever the versions say, and an equal version is not an update.
bool UpdateCheckResult::isUpdateAvailable() const {
  return !errorMessage && UpdateService::compareVersions(latestVersion, UpdateService::builtInVersion()) > 0;
}

// Both versions are set to the running one, so comparing them gives 0 and nothing looks newer.
UpdateCheckResult UpdateCheckResult::unavailable(const QString& message) {
  UpdateCheckResult result;
  result.currentVersion = UpdateService::builtInVersion();
  result.latestVersion = UpdateService::builtInVersion();
  result.errorMessage = message;
  return result;
}

UpdateService::UpdateService(QNetworkAccessManager& http, QUrl manifestUrl, InstallerLauncher& launcher)
    : http_(http), manifestUrl_(std::move(manifestUrl)), launcher_(launcher) {}

// The limits are read while a request is being set up, so a change affects later requests and not
// one already running.
void UpdateService::setTimeLimits(std::chrono::milliseconds check, std::chrono::milliseconds downloadHead) {
  checkLimit_ = check;
  downloadHeadLimit_ = downloadHead;
}

QString UpdateService::builtInVersion() { return AppConfig::appVersion(); }

// Compares part by part from the left and pads the shorter version with zeros: "1.1" equals
// "1.1.0", and "1.0.14+16" beats "1.0.14+15" at the fourth part.
int UpdateService::compareVersions(const QString& candidate, const QString& current) {
  const QList<qint64> left = versionParts(candidate);
  const QList<qint64> right = versionParts(current);
  for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
    const qint64 a = i < left.size() ? left[i] : 0;
    const qint64 b = i < right.size() ? right[i] : 0;
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

bool UpdateService::isBareFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  // Both separators and the drive colon count on every system: the manifest is
  // written for Windows, and a name must never leave the updates folder.
  return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

QCoro::Task<UpdateCheckResult> UpdateService::checkForUpdate() {
  QNetworkRequest request(manifestUrl_);
  QNetworkReply* reply = http_.get(request);
  // Declared before the reader, so it is destroyed after it and the reader never refers to a
  // released reply.
  std::unique_ptr<QNetworkReply, DeleteLater> owner(reply);
  // The whole request, body included, has the check limit; the check runs at every
  // start, so the body is capped as it arrives too.
  BoundedReplyReader reader(*reply, kMaxManifestBytes, checkLimit_);
  co_await reply;

  // The reader's verdict comes before the status, because a body cut off at the cap or the
  // deadline may already have a 200 head.
  const BoundedReplyReader::Outcome outcome = reader.finish();
  if (outcome == BoundedReplyReader::Outcome::tooLarge)
    co_return UpdateCheckResult::unavailable(kManifestTooLarge);
  if (outcome == BoundedReplyReader::Outcome::pastDeadline)
    co_return UpdateCheckResult::unavailable(kSkipped);
  const std::optional<int> status = httpStatusOf(*reply);
  if (!status) co_return UpdateCheckResult::unavailable(kSkipped);
  if (*status < 200 || *status > 299) {
    co_return UpdateCheckResult::unavailable(QStringLiteral("Update check failed (%1).").arg(*status));
  }
  const QByteArray body = reader.takeBody();
  json::ParseFailure failure = json::ParseFailure::none;
  const std::optional<Json> parsed =
      json::parseUtf8(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), &failure);
  // A page that is not JSON is what a captive portal sends; JSON nested beyond reason is a bad manifest.
  if (failure == json::ParseFailure::tooDeep) co_return UpdateCheckResult::unavailable(kInvalidManifest);
  if (!parsed) co_return UpdateCheckResult::unavailable(kSkipped);
  const Json& manifest = *parsed;
  if (!manifest.is_object()) co_return UpdateCheckResult::unavailable(kInvalidManifest);

  const Json setup = mapOf(mapOf(manifest, "artifacts"), "windowsSetup");
  // May be relative: it is resolved against the manifest's own address below, so "setup.exe" means
  // a file beside the manifest.
  const QString path = stringOf(setup, "path");
  UpdateCheckResult result;
  result.currentVersion = builtInVersion();
  // A manifest without a version falls back to the running one, which compares as equal and so
  // offers no update.
  result.latestVersion = stringOf(manifest, "version", builtInVersion());
  result.fileName = stringOf(setup, "fileName");
  result.sha256 = stringOf(setup, "sha256").toUpper();
  result.sizeBytes = intOf(setup, "sizeBytes");
  // The size is not required: an absent, zero or negative one turns the size tests off. The
  // checksum is required, so a download is never accepted on size alone.
  if (path.isEmpty() || result.fileName.isEmpty() || result.sha256.isEmpty()) {
    co_return UpdateCheckResult::unavailable(kMissingArtifact);
  }
  // Only a web address is offered for download; a file: or other scheme is refused.
  const QUrl download = manifestUrl_.resolved(QUrl(path));
  if (!isWebAddress(download)) co_return UpdateCheckResult::unavailable(kInvalidManifest);
  result.downloadUrl = download.toString();
  co_return result;
}

// The result and the callback are taken by value so that they live in the coroutine's frame; the
// handlers below use them by reference while the download is suspended.
QCoro::Task<UpdateInstallResult> UpdateService::downloadVerifyAndOpen(UpdateCheckResult result,
                                                                      Progress progress) {
  if (!result.isUpdateAvailable()) throw StateError(QStringLiteral("No update is available."));
  const QUrl url(result.downloadUrl);
  if (!isWebAddress(url)) throw StateError(QStringLiteral("Update download address is invalid."));

  QNetworkReply* reply = http_.get(QNetworkRequest(url));
  std::unique_ptr<QNetworkReply, DeleteLater> owner(reply);

  // Everything below runs from the reply's signals; `scope` ends those connections
  // before the locals they use go away.
  std::optional<QString> failure;
  bool headSeen = false;
  // Kept apart from `failure` so that the timeout gets its own text instead of the aborted
  // reply's.
  bool timedOut = false;
  QString partialPath;
  QString finalPath;
  QFile file;
  QCryptographicHash digest(QCryptographicHash::Sha256);
  qint64 received = 0;
  QObject scope;
  QTimer headLimit;  // only the response head is timed; the body may take as long as it needs
  headLimit.setSingleShot(true);

  // The message is stored before the abort, because aborting can finish the reply at once. The
  // first failure wins; later ones are consequences of it.
  auto fail = [&](const QString& message) {
    if (!failure) failure = message;
    reply->abort();
  };
  // A server must not fill the disk: past the published size the download stops at once.
  auto exceedsPublishedSize = [&](qint64 bytes) { return result.sizeBytes >= 1 && bytes > result.sizeBytes; };
  // Judges the response head once and opens the partial file if it is acceptable. It is called on
  // metaDataChanged and again after the reply ends, in case the signal did not come; headSeen
  // makes the second call harmless.
  auto onHead = [&] {
    if (headSeen || failure) return;
    headSeen = true;
    headLimit.stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;  // a transport failure; judged when the reply finishes
    const int code = status.toInt();
    if (code < 200 || code > 299) return fail(QStringLiteral("Update download failed (%1).").arg(code));
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // Refusing on the announced length happens before a file is created, so there is nothing to
    // remove.
    if (announced.isValid() && exceedsPublishedSize(announced.toLongLong())) return fail(kSizeMismatch);
    try {
      const QString directory = updatesDirectory();
      // The name comes from the manifest, so it is tested before it is joined to the folder; a
      // name such as "../x" would point outside.
      if (!isBareFileName(result.fileName)) return fail(QStringLiteral("Update file name is invalid."));
      finalPath = QDir(directory).filePath(result.fileName);
      partialPath = finalPath + QStringLiteral(".download");
    } catch (const FileSystemError& error) {
      return fail(QString::fromUtf8(error.what()));
    }
    deleteQuietly(partialPath);
    file.setFileName(partialPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(file.errorString());
  };
  // Moves what has arrived into the file and the digest together, so verifying needs no second
  // read. Until the head is accepted no file is open, and the data stays in the reply.
  auto drain = [&] {
    if (!file.isOpen() || failure) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    // Tested before writing: with a published size of 1000 and 900 received, a chunk of 200 is
    // refused whole.
    if (exceedsPublishedSize(received + chunk.size())) return fail(kSizeMismatch);
    if (file.write(chunk) != chunk.size()) return fail(file.errorString());
    digest.addData(chunk);
    received += chunk.size();
    const QVariant total = reply->header(QNetworkRequest::ContentLengthHeader);
    // The callback may be empty, and the total is absent when the server announces no length.
    if (progress)
      progress(received, total.isValid() ? std::optional<qint64>(total.toLongLong()) : std::nullopt);
  };
  QObject::connect(&headLimit, &QTimer::timeout, &scope, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope, onHead);
  QObject::connect(reply, &QNetworkReply::readyRead, &scope, drain);
  headLimit.start(downloadHeadLimit_);

  co_await reply;
  headLimit.stop();
  // The order matters: the head handler opens the file that the drain then fills with whatever the
  // last readyRead left behind.
  onHead();
  drain();
  // Closing flushes buffered data and releases the file, which Windows requires before it can be
  // renamed or deleted.
  if (file.isOpen()) file.close();

  // Removes the partial file and throws, so control never passes a failed test below. The path is
  // still empty when the head was refused before a name was formed.
  auto reject = [&](const QString& message) {
    if (!partialPath.isEmpty()) deleteQuietly(partialPath);
    throw StateError(message);
  };
  // Recorded causes come before the reply's own error: after an abort the reply just says it was
  // cancelled, which would hide the real reason.
  if (failure) reject(*failure);
  if (timedOut) reject(QStringLiteral("Update download timed out."));
  if (!httpStatusOf(*reply) || reply->error() != QNetworkReply::NoError) reject(reply->errorString());
  if (!file.fileName().isEmpty() && file.error() != QFileDevice::NoError) reject(file.errorString());

  // Excess was already stopped while draining, so this catches a short body, such as 900 bytes of
  // 1000.
  if (result.sizeBytes >= 1 && received != result.sizeBytes) reject(kSizeMismatch);
  if (QString::fromLatin1(digest.result().toHex()).toUpper() != result.sha256.toUpper()) {
    reject(QStringLiteral("Downloaded update checksum did not match."));
  }
  // QFile::rename does not overwrite, so an installer left from an earlier run must go first. If
  // it cannot be deleted, the rename fails and the partial file is removed.
  deleteQuietly(finalPath);
  if (!QFile::rename(partialPath, finalPath)) reject(QStringLiteral("Update file could not be saved."));
  // Throws directly instead of through reject, so the verified installer stays on disk when it
  // cannot be started.
  if (!launcher_.start(finalPath)) throw StateError(QStringLiteral("Update installer could not be started."));
  co_return UpdateInstallResult{};
}
