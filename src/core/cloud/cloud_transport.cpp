/*
 * Sends the cloud's HTTP calls and turns each reply into JSON or an exception. postData, patchData
 * and getData meet in sessionCall, which checks the session, builds a Request, awaits send and
 * hands the reply to judge. send refuses a bad address before anything leaves, puts a
 * BoundedReplyReader on the Qt reply, and copies what is needed into a CloudHttpReply. Transport
 * failures and an unknown charset surface as CloudTransportError; a refusal by the cloud or a body
 * that is not usable JSON surfaces as StateError. The limits travel inside the network manager,
 * where send finds them through limitsOf.
 */
#include "core/cloud/cloud_transport.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <QCoroNetworkReply>

#include "core/network/bounded_reply_reader.h"
#include "core/network/http_reply_status.h"
#include "core/support/app_config.h"
#include "core/values/state_error.h"

namespace cloud {
namespace {

// Keeps nothing and offers nothing: cookies travel only as explicit headers.
class NoCookieJar final : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The capture stops at a quote, semicolon or space, so `text/html; Charset="UTF-8"` gives UTF-8.
// An empty result means the header names no charset, and utf8Body then picks a default.
QByteArray charsetOf(const QByteArray& contentType) {
  static const QRegularExpression pattern(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
  const auto match = pattern.match(QString::fromLatin1(contentType));
  return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// A manager that carries the limits of the cloud calls sent through it.
class CloudNetworkAccessManager final : public QNetworkAccessManager {
 public:
  explicit CloudNetworkAccessManager(Limits limits) : limits_(limits) {}
  const Limits& limits() const { return limits_; }

 private:
  Limits limits_;
};

// The body as UTF-8 text: a UTF-8 body is parsed as it came, anything else is decoded
// by its charset first. `converted` holds the text when a conversion was needed.
std::string_view utf8Body(const CloudHttpReply& reply, QByteArray& converted) {
  // The returned view owns nothing: it points into reply.body or into `converted`, so both must
  // stay alive and unchanged while the caller parses.
  QByteArray charset = charsetOf(reply.contentType);
  if (charset.isEmpty()) {
    // Without a charset, JSON counts as UTF-8 and any other type as Latin-1, where every byte is a
    // character: 0xE9 becomes "é", two bytes once converted to UTF-8.
    charset = reply.contentType.toLower().contains("application/json") ? QByteArray("utf-8")
                                                                       : QByteArray("iso-8859-1");
  }
  // Valid UTF-8 is parsed in place; broken UTF-8 goes through the decoder, which
  // turns bad bytes into replacement characters instead of failing the reply.
  if (QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8 &&
      reply.body.isValidUtf8()) {
    return std::string_view(reply.body.constData(), static_cast<std::size_t>(reply.body.size()));
  }
  QStringDecoder decoder(charset.constData());
  // A charset name Qt has no decoder for ends the call here, before any parsing.
  if (!decoder.isValid()) throw CloudTransportError(QStringLiteral("Unsupported reply charset."));
  converted = QString(decoder.decode(reply.body)).toUtf8();
  return std::string_view(converted.constData(), static_cast<std::size_t>(converted.size()));
}

// True when the text is JSON but for a number literal beyond a double: the parser tells
// that failure apart only by its exception (asked only once parsing has failed).
bool holdsNumberTooLarge(std::string_view text) {
  try {
    (void)Json::parse(text);
  } catch (const Json::out_of_range& error) {
    // A literal such as 1e999 gives this id; any other parse failure ends in false, and the caller
    // goes on to its general text.
    return error.id == 406;
  } catch (const Json::exception&) {
  }
  return false;
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

QString networkFailureText(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("Network error: the cloud's address could not be looked up.");
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("Network error: the cloud refused the connection.");
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("Network error: the cloud closed the connection.");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("Network error: the cloud's secure connection could not be made.");
    default: return QStringLiteral("Network error: the cloud could not be reached.");
  }
}

QUrl uri(const QString& baseUrl, const QString& path) {
  // Trimming comes first, since a trailing space would hide the slashes from the loop: "host// "
  // with "/x" becomes "host/x". No slash is added, so the path must bring its own. Strict parsing
  // leaves malformed text as an invalid QUrl, which send refuses.
  QString base = baseUrl.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return QUrl(base + path, QUrl::StrictMode);
}

QString nonJsonResponseMessage(const CloudHttpReply& reply) {
  // The HTML tests come before the status: a 404 with an HTML page gives kUnableToConnect, and
  // only a 404 with another body gives kServiceUnavailable.
  if (reply.contentType.contains("text/html")) return kUnableToConnect;
  const QString body = QString::fromUtf8(reply.body);
  // Blank lines before the markup must not hide it from the prefix test.
  qsizetype start = 0;
  while (start < body.size() && body.at(start).isSpace()) ++start;
  const QStringView head = QStringView(body).mid(start);
  if (head.startsWith(u"<!DOCTYPE") || head.startsWith(u"<html")) return kUnableToConnect;
  if (reply.status == 404) return kServiceUnavailable;
  return kUnableToConnect;
}

Json decodeResponse(const CloudHttpReply& reply) {
  // Lives here rather than in utf8Body because the view handed to the parser may point into it.
  QByteArray converted;
  json::ParseFailure failure = json::ParseFailure::none;
  std::optional<Json> body = json::parseUtf8(utf8Body(reply, converted), &failure);
  // Depth is settled before the number check, which would otherwise run the parser a second time
  // over a body already known to be nested too deeply.
  if (failure == json::ParseFailure::tooDeep) throw StateError(kReplyTooDeep);

  if (!body && holdsNumberTooLarge(utf8Body(reply, converted))) throw StateError(kReplyNumberTooLarge);
  if (!body) throw StateError(nonJsonResponseMessage(reply));
  // A bare array or text such as [1,2] or "ok" becomes {}, so callers can look up keys without
  // testing the type first.
  if (!body->is_object()) return Json::object();
  return std::move(*body);
}

QString message(const Json& body, const QString& fallback) {
  const auto text = nonEmptyText(json::field(body, "message"));
  return text.value_or(fallback);
}

QString cookieHeader(const CloudHttpReply& reply) {
  // A comma starts a new cookie only when a name and "=" follow before the next ";",
  // so the comma inside an Expires date does not split.
  static const QRegularExpression separator(QStringLiteral(",(?=[^;,]+=)"));
  QStringList pairs;
  for (const QByteArray& header : reply.setCookies) {
    // Qt hands repeated Set-Cookie headers over as separate lines.
    for (const QByteArray& line : header.split('\n')) {
      for (const QString& piece : QString::fromLatin1(line).split(separator)) {
        // Only the text before the first ";" is the cookie itself. "sid=a; Expires=Wed, 01 Jan;
        // Path=/, lang=en" splits before " lang" alone and ends up as "sid=a; lang=en".
        const QString pair = piece.section(QLatin1Char(';'), 0, 0).trimmed();
        if (!pair.isEmpty()) pairs.append(pair);
      }
    }
  }
  return pairs.join(QStringLiteral("; "));
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The body is decoded before the status is looked at, because a refusal carries its reason there:
// a 401 with {"message":"No"} throws "No". It also means that a 500 with an HTML page fails with
// the non-JSON text and not with defaultError. A 200 with {"data":[1]} gives {}.
Json judge(const CloudHttpReply& reply, const QString& defaultError) {
  Json body = decodeResponse(reply);
  if (!isSuccess(reply.status)) throw StateError(message(body, defaultError));
  const auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return Json::object();
  return std::move(*data);
}

void requireConnected(const LocalCloudSession& session) {
  if (!session.isConnected || session.authCookie.isEmpty()) throw StateError(kNotConnected);
}

QString text(const Json& value, const QString& fallback) { return json::readText(value, fallback); }

std::optional<QString> nonEmptyText(const Json& value) { return json::readNullableString(value); }

qint64 integer(const Json& value) { return json::readInt(value); }

double real(const Json& value) { return json::readDouble(value, 0.0); }

bool flag(const Json& value) { return json::readBool(value); }

bool flagDefaultOn(const Json& object, const char* key) {
  // A value that is not an object counts as a missing key. A key that is present but null does
  // not: it goes through flag.
  if (!object.is_object() || !object.contains(key)) return true;
  return flag(object.at(key));
}

DateTime dateOrEpoch(const Json& value) { return json::readDate(value); }

std::optional<DateTime> nullableDate(const Json& value) { return json::readNullableDate(value); }

Json map(const Json& value) { return json::readMap(value); }

// Elements that are not objects are dropped without an error, so [{}, 5, null] gives one entry and
// positions may differ from the reply's array.
QList<Json> list(const Json& value) {
  QList<Json> objects;
  if (!value.is_array()) return objects;
  for (const Json& element : value) {
    if (element.is_object()) objects.append(element);
  }
  return objects;
}

QString utcText(const DateTime& value) { return value.toUtc().toIso8601(); }

// The request is taken by value so that it lives in the coroutine's frame; `http` is only referred
// to and must outlive the task. Exceptions reach the caller when it awaits the task, not at the
// call.
QCoro::Task<CloudHttpReply> send(QNetworkAccessManager& http, Request request) {
  // An empty base address leaves a bare path such as "/api/x", which is a valid QUrl, so the host
  // needs its own test.
  if (!request.url.isValid() || request.url.host().isEmpty()) {
    throw CloudTransportError(QStringLiteral("Invalid cloud address."));
  }
  const QString scheme = request.url.scheme().toLower();
  if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
    throw CloudTransportError(QStringLiteral("Invalid cloud address."));
  }
  if (request.carriesSecret && scheme == QLatin1String("http") && !isLoopbackHost(request.url.host())) {
    throw CloudTransportError(QStringLiteral("The cloud address must use https."));
  }

  // Two clocks run on one call: this silence limit, which Qt restarts whenever bytes move, and the
  // overall deadline kept by the reader below.
  const Limits limits = limitsOf(http);
  QNetworkRequest networkRequest(request.url);
  networkRequest.setTransferTimeout(static_cast<int>(limits.silence.count()));
  // A password or a session cookie goes to the address it was meant for and nowhere
  // else, so such a request is never repeated at the address a 3xx names.
  if (request.carriesSecret) {
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
  }
  // Set on each request, so Qt leaves cookies alone even when the caller passes a manager with an
  // ordinary jar; the header below is then the only cookie sent.
  networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  if (!request.cookie.isEmpty()) networkRequest.setRawHeader("Cookie", request.cookie.toUtf8());
  QByteArray payload;
  if (request.body) {
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                             QByteArray("application/json; charset=utf-8"));
    payload = QByteArray::fromStdString(request.body->dump());
  }

  QNetworkReply* reply = http.sendCustomRequest(networkRequest, request.method, payload);
  // Releases the reply on every way out, so the throws below need no cleanup. Declared before the
  // reader, it is destroyed after it, and the reader never outlives the reply it refers to.
  std::unique_ptr<QNetworkReply, DeleteLater> owner(reply);
  BoundedReplyReader reader(*reply, limits.maxReplyBytes, limits.deadline);
  // Await the reply object itself: GCC 12 mishandles temporaries that live across a
  // suspension, so no co_await expression here holds one.
  co_await reply;

  // Asked before the status, because a reply cut off midway may already have delivered a 200 and
  // would pass for a success.
  switch (reader.finish()) {
    case BoundedReplyReader::Outcome::tooLarge: throw CloudTransportError(kReplyTooLarge);
    case BoundedReplyReader::Outcome::pastDeadline: throw CloudTransportError(kNoAnswerInTime);
    case BoundedReplyReader::Outcome::complete: break;
  }
  // No status means that no HTTP answer came. A 404 or 500 does have one and is returned as a
  // normal reply, although Qt reports an error for it too; judging it is the caller's work.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    // Only the silence limit cancels a reply that this code did not abort itself.
    const bool silent = reply->error() == QNetworkReply::OperationCanceledError ||
                        reply->error() == QNetworkReply::TimeoutError;
    throw CloudTransportError(silent ? kNoAnswerInTime : networkFailureText(reply->error()));
  }
  // Under the manual policy Qt hands the 3xx over as a finished reply, so it has to be turned into
  // a failure here.
  if (request.carriesSecret && status.toInt() >= 300 && status.toInt() <= 399) {
    throw CloudTransportError(kRedirected);
  }

  CloudHttpReply result;
  result.status = status.toInt();
  result.contentType = reply->rawHeader("Content-Type");
  result.body = reader.takeBody();
  // Header names may come in any case. Values are kept as Qt gives them, and cookieHeader does the
  // splitting.
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    if (name.compare("set-cookie", Qt::CaseInsensitive) == 0) result.setCookies.append(value);
  }
  co_return result;
}

namespace {

// Everything but `http` is taken by value, since the caller's variables may be gone while the call
// is suspended. The last Request field is true because the session cookie always travels along,
// which brings in send's https and redirect rules.
QCoro::Task<Json> sessionCall(QNetworkAccessManager& http, QByteArray method, std::optional<Json> body,
                              QString defaultError, QString path, LocalCloudSession session) {
  requireConnected(session);
  Request request{method, uri(session.baseUrl, path), std::move(body), session.authCookie, true};
  QCoro::Task<CloudHttpReply> sending = send(http, std::move(request));
  const CloudHttpReply reply = co_await sending;
  co_return judge(reply, defaultError);
}

}  // namespace

// Not a coroutine itself: it passes on sessionCall's task, whose frame owns the moved arguments.
// The same holds for patchData and getData.
QCoro::Task<Json> postData(QNetworkAccessManager& http, Json body, QString defaultError, QString path,
                           LocalCloudSession session) {
  return sessionCall(http, "POST", std::move(body), std::move(defaultError), std::move(path),
                     std::move(session));
}

QCoro::Task<Json> patchData(QNetworkAccessManager& http, Json body, QString defaultError, QString path,
                            LocalCloudSession session) {
  return sessionCall(http, "PATCH", std::move(body), std::move(defaultError), std::move(path),
                     std::move(session));
}

QCoro::Task<Json> getData(QNetworkAccessManager& http, QString defaultError, QString path,
                          LocalCloudSession session) {
  // Without a body, send sets no Content-Type and the payload stays empty.
  return sessionCall(http, "GET", std::nullopt, std::move(defaultError), std::move(path), std::move(session));
}

Limits Limits::configured() {
  Limits limits;
  limits.deadline = AppConfig::cloudDeadline();
  return limits;
}

Limits limitsOf(const QNetworkAccessManager& http) {
  // Goes by the manager's real type. A plain QNetworkAccessManager gives null here, and the
  // configuration is then read anew for every send.
  const auto* cloudManager = dynamic_cast<const CloudNetworkAccessManager*>(&http);
  return cloudManager ? cloudManager->limits() : Limits::configured();
}

std::unique_ptr<QNetworkAccessManager> makeNetworkAccessManager(Limits limits) {
  auto manager = std::make_unique<CloudNetworkAccessManager>(limits);
  // The manager takes ownership of the jar. The redirect policy below matters only to requests
  // without a secret, since send overrides it for the others.
  manager->setCookieJar(new NoCookieJar(manager.get()));
  manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  return manager;
}

}  // namespace cloud
