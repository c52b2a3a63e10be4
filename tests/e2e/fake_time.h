// libfaketime, which puts a dynamically linked program (hatchlet-dynamic) on another date.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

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

}  // namespace e2e
