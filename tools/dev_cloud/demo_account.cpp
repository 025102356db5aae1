#include "demo_account.h"

#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>

namespace devcloud {
namespace {

using Json = nlohmann::ordered_json;

struct Account {
  std::string userId;
  std::string tenantId;
  std::string role;
  std::string email;
  std::string password;
  std::string mobile;
  std::string businessName;
  std::string ownerName;
  std::string phone;
  std::string city;
  std::string state;
};

struct DemoState {
  std::mutex mutex;
  DemoAccountOptions options;
  std::vector<Account> accounts;
  std::map<std::string, std::size_t> sessions;  // cookie value -> account index
  int nextId = 2;
};

std::string randomHex(int bytes) {
  std::vector<unsigned char> buffer(bytes);
  RAND_bytes(buffer.data(), bytes);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : buffer) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Json parseBody(const RecordedRequest& request) {
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

std::string textOf(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Reply jsonReply(int status, const Json& body) { return Reply{status, "application/json", body.dump(), {}}; }

Json businessProfileOf(const Account& account) {
  Json profile = Json::object();
  profile["businessName"] = account.businessName;
  profile["ownerName"] = account.ownerName;
  profile["email"] = account.email;
  profile["phone"] = account.phone;
  profile["city"] = account.city;
  profile["state"] = account.state;
  return profile;
}

// A successful sign-in: a new session cookie and the account's data.
Reply sessionReply(DemoState& state, std::size_t index, bool withDevice) {
  const Account& account = state.accounts[index];
  const std::string cookie = randomHex(16);
  state.sessions[cookie] = index;
  Json data = Json::object();
  data["userId"] = account.userId;
  data["tenantId"] = account.tenantId;
  data["role"] = account.role;
  if (withDevice) data["posDevice"] = Json{{"offlineAuthExpiresAt", "2099-01-01T00:00:00.000Z"}};
  data["businessProfile"] = businessProfileOf(account);
  Reply reply = jsonReply(200, Json{{"data", data}});
  reply.setCookies.push_back("storvella_sid=" + cookie + "; Path=/; HttpOnly");
  return reply;
}

std::string cookieValue(const RecordedRequest& request) {
  const std::string header = request.header("cookie");
  const std::string name = "storvella_sid=";
  const auto at = header.find(name);
  if (at == std::string::npos) return {};
  const auto end = header.find(';', at);
  return header.substr(at + name.size(), end == std::string::npos ? std::string::npos : end - at - name.size());
}

}  // namespace

void installDemoAccount(DevCloudServer& server, const DemoAccountOptions& options) {
  auto state = std::make_shared<DemoState>();
  state->options = options;
  state->accounts.push_back(Account{"user-1", "tenant-1", "owner", options.email, options.password, options.mobile,
                                    options.businessName, options.ownerName, options.mobile, "Pune", "Maharashtra"});

  server.route("POST", "/api/auth/login", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    for (std::size_t i = 0; i < state->accounts.size(); ++i) {
      const Account& account = state->accounts[i];
      if (account.email == textOf(body, "email") && account.password == textOf(body, "password")) {
        return sessionReply(*state, i, body.contains("posDevice"));
      }
    }
    return messageReply(401, "Invalid email or password.");
  });

  server.route("POST", "/api/auth/otp/start", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    const std::string mobile = textOf(body, "mobile");
    if (mobile.size() < 10) return messageReply(400, "Enter a valid mobile number.");
    Json data{{"maskedMobile", "******" + mobile.substr(mobile.size() - 4)},
              {"resendAvailableAt", "2000-01-01T00:00:00.000Z"}};
    return jsonReply(200, Json{{"data", data}});
  });

  server.route("POST", "/api/auth/otp/verify", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    if (textOf(body, "otp") != state->options.otp) return messageReply(400, "Invalid OTP.");
    for (std::size_t i = 0; i < state->accounts.size(); ++i) {
      if (state->accounts[i].mobile == textOf(body, "mobile")) return sessionReply(*state, i, true);
    }
    return messageReply(404, "No account uses this mobile number.");
  });

  server.route("POST", "/api/auth/register", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    const std::string email = textOf(body, "email");
    if (email.empty() || textOf(body, "password").size() < 8) {
      return messageReply(400, "Enter an email and a password of at least 8 characters.");
    }
    if (textOf(body, "password") != textOf(body, "confirm_password")) return messageReply(400, "Passwords do not match.");
    for (const Account& account : state->accounts) {
      if (account.email == email) return messageReply(409, "An account with this email already exists.");
    }
    const int id = state->nextId++;
    state->accounts.push_back(Account{"user-" + std::to_string(id), "tenant-" + std::to_string(id), "owner", email,
                                      textOf(body, "password"), textOf(body, "phone"), textOf(body, "business_name"),
                                      textOf(body, "owner_name"), textOf(body, "phone"), textOf(body, "city"),
                                      textOf(body, "state")});
    return sessionReply(*state, state->accounts.size() - 1, false);
  });

  server.route("POST", "/api/auth/device-recovery", [state](const RecordedRequest& request) {
    const Json body = parseBody(request);
    std::lock_guard lock(state->mutex);
    if (textOf(body, "recoveryId").empty()) return messageReply(400, "Recovery request not found.");
    if (textOf(body, "action") == "start") {
      Json data{{"maskedOwnerMobile", "******" + state->options.mobile.substr(state->options.mobile.size() - 4)},
                {"resendAvailableAt", "2000-01-01T00:00:00.000Z"}};
      return jsonReply(200, Json{{"data", data}});
    }
    if (textOf(body, "otp") != state->options.otp) return messageReply(400, "Invalid OTP.");
    return sessionReply(*state, 0, true);
  });

  server.route("POST", "/api/auth/logout", [state](const RecordedRequest& request) {
    std::lock_guard lock(state->mutex);
    state->sessions.erase(cookieValue(request));
    return jsonReply(200, Json{{"data", Json::object()}});
  });
}

}  // namespace devcloud
