// libfaketime, which puts a dynamically linked program (hatchlet-dynamic) on another date.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

// The library's path: HATCHLET_FAKETIME_LIB, else where Debian installs it; "" when missing.
inline std::string FakeTimeLibrary() {
  static const char* const kLibraries[] = {
      "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/faketime/libfaketime.so.1",
  };
  if (const char* given = getenv("HATCHLET_FAKETIME_LIB")) return given;
  for (const char* path : kLibraries) {
    if (access(path, R_OK) == 0) return path;
  }
  return "";
}

// For a test's SetUp: the library into `library`, or the test skipped where it is missing and
// failed under CI, which installs it; the caller returns when `library` stays empty.
inline void FindFakeTime(std::string& library) {
  library = FakeTimeLibrary();
  if (!library.empty()) return;
  if (getenv("CI") != nullptr) FAIL() << "libfaketime is not installed";
  GTEST_SKIP() << "libfaketime is not installed (Debian: libfaketime)";
}

// The environment that starts hatchlet-dynamic at `moment` ("YYYY-MM-DD HH:MM:SS" in the zone
// of its TZ) with the file dates left alone. A sanitized build wants its runtime first among the
// libraries; the clock comes before it.
inline std::vector<std::string> FakeTimeEnv(const std::string& library, const std::string& moment) {
  return {"FAKETIME=@" + moment, "NO_FAKE_STAT=1", "LD_PRELOAD=" + library,
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

}  // namespace e2e
