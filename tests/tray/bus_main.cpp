// The tests' main: the process first puts itself under a private session bus
// of its own (dbus-run-session), so the tray never meets a real panel or
// portal and parallel tests never meet each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strstr(argv[i], "--gtest_list_tests");
  if (!listing && std::getenv("KESTU_TRAY_TEST_BUS") == nullptr) {
    ::setenv("KESTU_TRAY_TEST_BUS", "1", 1);
    // The path itself: /proc/self/exe would name dbus-run-session there.
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) std::strcpy(self, argv[0]);
    std::vector<char*> args = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                               self};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("dbus-run-session", args.data());
    // No dbus-run-session: the bus tests skip.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
