#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QNetworkReply>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "core/offline/local_profiles.h"
#include "core/support/app_config.h"
#include "core/values/json.h"

class QNetworkAccessManager;

// A failure of the HTTP layer itself (no network, refused connection, TLS failure,
// time limit, an address without a host). It reaches callers unchanged.
class CloudTransportError : public std::exception {
 public:
  explicit CloudTransportError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

// One HTTP reply as the cloud client judges it.
struct CloudHttpReply {
  int status = 0;
  QByteArray contentType;  // the reply's content-type header, empty when absent
  QByteArray body;
  QList<QByteArray> setCookies;  // every Set-Cookie header value, in order
};

// What every cloud call shares: addresses, the two request families, judging a reply
// and unpacking its "data" envelope, the session cookie, and the value readers.
namespace cloud {

// Our own text for a failure below HTTP. Qt's texts name the host and can read like a
// refusal of the cloud ("Host ... not found" is not "no such account"), so each of ours
// says it is a network error.
QString networkFailureText(QNetworkReply::NetworkError error);

inline const QString kNotConnected = QStringLiteral("Cloud sync is not connected.");
inline const QString kUnableToConnect = QStringLiteral("Unable to connect. Check internet and try again.");
inline const QString kServiceUnavailable =
    QStringLiteral("Cloud service is not available. Please try again later.");

// Transport failures of a reply that broke a limit or an answer that went elsewhere.
inline const QString kNoAnswerInTime = QStringLiteral("The cloud did not answer in time.");
inline const QString kReplyTooLarge = QStringLiteral("The cloud reply is too large.");
inline const QString kReplyTooDeep = QStringLiteral("The cloud reply is nested too deeply.");
inline const QString kReplyNumberTooLarge =
    QStringLiteral("The cloud reply holds a number too large to read.");
inline const QString kRedirected =
    QStringLiteral("The cloud address answered with a redirect. Check the cloud address.");

// Requests that see no byte for this many milliseconds fail as a transport error,
// so a silent server cannot keep a sign-in screen or the sync loop waiting for ever.
constexpr int kRequestTimeoutMs = 30000;
// No cloud reply is anywhere near this size; a larger one is cut off as it arrives.
constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

// What bounds one cloud call. The overall deadline stops a server that drips a byte
// now and then, which the silence limit alone never catches.
struct Limits {
  std::chrono::milliseconds silence{kRequestTimeoutMs};
  std::chrono::milliseconds deadline = AppConfig::kDefaultCloudDeadline;
  qint64 maxReplyBytes = kMaxReplyBytes;

  // The defaults with the deadline from the configuration (STORVELLA_CLOUD_DEADLINE_MS).
  static Limits configured();
};

// The base address trimmed, every trailing "/" removed, then the path appended.
QUrl uri(const QString& baseUrl, const QString& path);

// Decodes the body by the reply's charset and parses it as JSON. A body that is not
// JSON fails with the non-JSON text, one nested too deeply with kReplyTooDeep, one with
// a number literal beyond a double with kReplyNumberTooLarge; JSON that is not an object
// counts as {}.
Json decodeResponse(const CloudHttpReply& reply);
// The body's "message" when it is a non-empty text, else the default.
QString message(const Json& body, const QString& fallback);
QString nonJsonResponseMessage(const CloudHttpReply& reply);
// The cookies the reply sets as "name=value; name2=value2", attributes dropped.
QString cookieHeader(const CloudHttpReply& reply);
// Decode, then a status outside 200..299 fails with "message" or the default text;
// success gives the "data" object (empty when missing or not an object).
Json judge(const CloudHttpReply& reply, const QString& defaultError);
bool isSuccess(int status);

// Fails with "Cloud sync is not connected." unless the session is connected with a cookie.
void requireConnected(const LocalCloudSession& session);

// Value readers of reply fields.
QString text(const Json& value, const QString& fallback = QString());
std::optional<QString> nonEmptyText(const Json& value);
qint64 integer(const Json& value);
double real(const Json& value);
bool flag(const Json& value);
// A missing key gives true; a present one follows the flag rule.
bool flagDefaultOn(const Json& object, const char* key);
DateTime dateOrEpoch(const Json& value);
std::optional<DateTime> nullableDate(const Json& value);
Json map(const Json& value);
QList<Json> list(const Json& value);
// A record field read with `text` from the object's key.
inline QString textAt(const Json& object, const char* key, const QString& fallback = QString()) {
  return text(json::field(object, key), fallback);
}
// Every object of a reply list read into its record (T::fromJson), in reply order.
template <class T>
QList<T> listOf(const Json& value) {
  QList<T> records;
  for (const Json& object : list(value)) records.append(T::fromJson(object));
  return records;
}
// A time as sent to the cloud: UTC ISO-8601 with "Z".
QString utcText(const DateTime& value);

// Sends one request and returns the reply, whatever its status. `body` is sent as
// compact JSON with "Content-Type: application/json" when present; `cookie` as the
// "Cookie" header when not empty. A password or cookie is never sent over plain http
// to anything but this machine, and a request that carries one follows no redirect:
// a 3xx answer fails with kRedirected. The manager's limits bound the call: past the
// deadline or the silence limit it fails with kNoAnswerInTime, a body over the size
// cap with kReplyTooLarge.
struct Request {
  QByteArray method;  // "GET", "POST", "PATCH" or "HEAD"
  QUrl url;
  std::optional<Json> body;
  QString cookie;
  bool carriesSecret = false;  // a password or a cookie travels with it
};
QCoro::Task<CloudHttpReply> send(QNetworkAccessManager& http, Request request);

// The session calls: connected check, address, Cookie header, judge.
QCoro::Task<Json> postData(QNetworkAccessManager& http, Json body, QString defaultError, QString path,
                           LocalCloudSession session);
QCoro::Task<Json> patchData(QNetworkAccessManager& http, Json body, QString defaultError, QString path,
                            LocalCloudSession session);
QCoro::Task<Json> getData(QNetworkAccessManager& http, QString defaultError, QString path,
                          LocalCloudSession session);

// A network manager for cloud calls: no cookie jar of its own (cookies travel only as
// the session's explicit header), TLS verified, redirects only to equally safe places,
// and `limits` for every cloud call sent through it.
std::unique_ptr<QNetworkAccessManager> makeNetworkAccessManager(Limits limits = Limits::configured());
// The limits of a manager made above; the configured ones for any other manager.
Limits limitsOf(const QNetworkAccessManager& http);

}  // namespace cloud
