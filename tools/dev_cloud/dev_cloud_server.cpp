/*
 * Wraps an httplib server whose catch-all handlers turn incoming requests into a RecordedRequest
 * and pass it to dispatch, which records it, looks up the route and runs its handler. The reply is
 * then copied into the library's response, or cut short when a drop was asked for. Routes,
 * recorded requests and the drop switch are shared between the serving side and the caller under
 * mutex_, so they can be changed while the server runs. start must succeed before baseUrl gives a
 * usable address.
 */
#include "dev_cloud_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace devcloud {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Routes, lookups and the drop switch share this form, such as "GET /items"; the method's case
// must match.
std::string routeKey(const std::string& method, const std::string& path) { return method + " " + path; }

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  const auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::hasHeader(const std::string& name) const { return headers.count(lower(name)) > 0; }

DevCloudServer::DevCloudServer() : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.method = request.method;
    // The target still has the query, which handlers may need; dispatch cuts it off only for the
    // lookup.
    recorded.path = request.target.empty() ? request.path : request.target;
    recorded.body = request.body;
    for (const auto& [name, value] : request.headers) recorded.headers.emplace(lower(name), value);
    bool dropReply = false;
    const Reply reply = dispatch(recorded, dropReply);
    response.status = reply.status;
    // Checked after dispatch, so the handler's changes are already made when the reply is lost.
    if (dropReply) {
      // The status line and headers go out, then a body that never comes: the library
      // closes the connection when the provider fails.
      response.set_content_provider(reply.body.size() + 1, "application/json",
                                    [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    // The header map allows repeated names, so several cookies stay separate headers.
    for (const std::string& cookie : reply.setCookies) response.headers.emplace("Set-Cookie", cookie);
    if (reply.contentType.empty()) {
      // Setting the body directly adds no content type, which set_content would do.
      response.body = reply.body;
    } else {
      response.set_content(reply.body, reply.contentType.c_str());
    }
  };
  // One request per connection, so stopping never waits on an idle keep-alive client.
  server_->set_keep_alive_max_count(1);
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Patch(".*", handle);
  server_->Put(".*", handle);
  server_->Delete(".*", handle);
}

// A std::thread destroyed while joinable ends the program, so it has to be joined first.
DevCloudServer::~DevCloudServer() { stop(); }

int DevCloudServer::start(int port) {
  // A failed bind gives a value of 0 or below, and no thread is started.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                    : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) return port_;
  // Binding came first, so the port is known here. The wait that follows lets the caller send
  // requests as soon as start returns.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

void DevCloudServer::stop() {
  // Makes a second stop, or one without a successful start, do nothing.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string DevCloudServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void DevCloudServer::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[routeKey(method, path)] = std::move(handler);
}

void DevCloudServer::script(const std::string& method, const std::string& path, Reply reply) {
  route(method, path, [reply](const RecordedRequest&) { return reply; });
}

std::vector<RecordedRequest> DevCloudServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can read it while new requests arrive.
  return {requests_.begin(), requests_.end()};
}

void DevCloudServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void DevCloudServer::keepRequests(std::size_t limit) {
  std::lock_guard lock(mutex_);
  requestLimit_ = limit;
  while (requests_.size() > requestLimit_) requests_.pop_front();
}

void DevCloudServer::dropNextReply(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  // There is one slot: a second call before the first has fired replaces it.
  dropNext_ = routeKey(method, path);
}

Reply DevCloudServer::dispatch(const RecordedRequest& request, bool& dropReply) {
  // The handler is copied under the lock and run after it is released. It can therefore call this
  // server's methods without a deadlock, but handlers may run at the same time and must guard
  // their own state.
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (requestLimit_ > 0) {
      if (requests_.size() >= requestLimit_) requests_.pop_front();
      requests_.push_back(request);
    }
    // "/items?page=2" is looked up as "/items"; without a query, find gives npos and substr keeps
    // the whole path.
    const std::string key = routeKey(request.method, request.path.substr(0, request.path.find('?')));
    const auto it = routes_.find(key);
    if (it != routes_.end()) handler = it->second;
    dropReply = !dropNext_.empty() && dropNext_ == key;
    // Cleared under the same lock as the test, so only one of several parallel requests loses its
    // reply.
    if (dropReply) dropNext_.clear();
  }
  if (!handler) return messageReply(404, "Not found.");
  return handler(request);
}

Reply dataReply(const std::string& dataJson, int status) {
  // The data goes in as it is and must already be JSON, while messageReply quotes plain text
  // itself.
  return Reply{status, "application/json", "{\"data\":" + dataJson + "}", {}};
}

Reply messageReply(int status, const std::string& message) {
  return Reply{status, "application/json", "{\"message\":" + jsonString(message) + "}", {}};
}

}  // namespace devcloud
