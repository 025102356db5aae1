// The main of every test executable: a QApplication on the offscreen platform for
// tests that need an event loop or widgets, the shop's time zone for date tests.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

bool onlyListing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<QApplication> application;
  if (!onlyListing(argc, argv)) application = std::make_unique<QApplication>(argc, argv);
  return RUN_ALL_TESTS();
}
