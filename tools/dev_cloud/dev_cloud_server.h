#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace devcloud {

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string path;  // with its query
  std::string body;
  std::multimap<std::string, std::string> headers;  // names lower-cased

  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

// One canned reply.
struct Reply {
  int status = 200;
  std::string contentType = "application/json";  // empty: no content-type header
  std::string body;
  std::vector<std::string> setCookies;  // each becomes its own Set-Cookie header
};

// An HTTP server bound to 127.0.0.1 only, on its own thread. Routes answer from a
// handler; unknown routes answer 404 with a JSON message. Scripted tests read back the
// requests it received: the newest ones are kept, up to a limit.
class DevCloudServer {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  DevCloudServer();
  ~DevCloudServer();
  DevCloudServer(const DevCloudServer&) = delete;
  DevCloudServer& operator=(const DevCloudServer&) = delete;

  // Binds 127.0.0.1 on `port` (0: any free port) and starts serving. Returns the port.
  int start(int port = 0);
  void stop();
  std::string baseUrl() const;

  // The reply of "METHOD path" (the path without its query); replaces an earlier one.
  void route(const std::string& method, const std::string& path, Handler handler);
  void script(const std::string& method, const std::string& path, Reply reply);

  std::vector<RecordedRequest> requests() const;
  void clearRequests();

  // How many received requests are kept, the oldest dropped first; 0 keeps none (the
  // demo account: its requests carry passwords and one-time codes).
  void keepRequests(std::size_t limit);

  // One-shot fault: the next "METHOD path" request is handled as usual (whatever its
  // handler changes stays changed), then the connection closes before the reply is
  // complete, as when a reply is lost on its way back.
  void dropNextReply(const std::string& method, const std::string& path);

  static constexpr std::size_t kDefaultRequestLimit = 1000;

 private:
  // The handler's reply; `dropReply` tells whether the fault switch took this request.
  Reply dispatch(const RecordedRequest& request, bool& dropReply);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::deque<RecordedRequest> requests_;
  std::size_t requestLimit_ = kDefaultRequestLimit;
  std::string dropNext_;  // route key of the reply to drop, empty when none
};

// Helpers for handlers: {"data": data} with 200, and {"message": text} with a status.
Reply dataReply(const std::string& dataJson, int status = 200);
Reply messageReply(int status, const std::string& message);

}  // namespace devcloud
