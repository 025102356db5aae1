// The local cloud for `make run` and demos: binds 127.0.0.1 only.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "demo_account.h"
#include "dev_cloud_server.h"

namespace {
// A signal handler may safely write only a flag of this kind, so the shutdown work is left to
// main.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

// Returns 0 after a signal, 1 when the port cannot be bound and 2 for an argument it does not
// know.
int main(int argc, char** argv) {
  int port = 8787;
  devcloud::DemoAccountOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&](std::string& target) {
      // Moves i past the value so the loop does not read it as a flag; a flag at the end leaves
      // the default.
      if (i + 1 < argc) target = argv[++i];
    };
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--email") {
      next(options.email);
    } else if (arg == "--password") {
      next(options.password);
    } else if (arg == "--otp") {
      next(options.otp);
    } else if (arg == "--demo") {
      // The demo account is always installed; the flag is kept for clarity in scripts.
    } else {
      std::cerr << "usage: storvella_dev_cloud [--port N] [--email E] [--password P] [--otp CODE]\n";
      return 2;
    }
  }
  devcloud::DevCloudServer server;
  // Done before start, so the first request already finds its routes.
  devcloud::installDemoAccount(server, options);
  if (server.start(port) <= 0) {
    std::cerr << "storvella_dev_cloud: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  // Prints the port actually bound, which matters with --port 0.
  std::cout << "storvella_dev_cloud: listening on " << server.baseUrl() << " (demo sign-in " << options.email
            << ")\n"
            << std::flush;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  server.stop();
  return 0;
}
