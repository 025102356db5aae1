// The fuzz test's main: the core's network and database code needs an application
// object and the shop's time zone, nothing that draws.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

// The same sanitizer settings as the test registration gives, for a run by hand: stop at
// the first report with its stack. Leaks are not judged: Qt keeps objects until exit.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=0:print_stacktrace=1";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

int main(int argc, char** argv) {
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
