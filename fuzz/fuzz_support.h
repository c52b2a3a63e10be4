// Helpers shared by the fuzz targets: checks that stop the run, std::string forms of texts, an
// independent code page 866 upper-case model, and a private scratch directory.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "text/text.h"

// Aborts with the failed condition, so libFuzzer reports the input as a crash.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace hatchlet::fuzz {

inline std::string Str(const ShortStr& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes()), static_cast<size_t>(s.Length()));
}

// Cut to 255 bytes, as every text is.
inline ShortStr Short(const std::string& s) { return ShortStr(s.data(), s.size()); }

// Upper case of code page 866 written out from the mapping table, not taken from the program.
inline char ModelUpper(char c) {
  auto b = static_cast<uint8_t>(c);
  if ((b >= 0x61 && b <= 0x7A) || (b >= 0xA0 && b <= 0xAF)) return static_cast<char>(b - 0x20);
  if (b >= 0xE0 && b <= 0xEF) return static_cast<char>(b - 0x50);
  if (b == 0xF1) return static_cast<char>(0xF0);
  return c;
}

inline std::string ModelUpper(std::string s) {
  for (char& c : s) c = ModelUpper(c);
  return s;
}

inline bool IsBlank(char c) { return c == '\t' || c == ' '; }

// Creates a private directory under TMPDIR (or /tmp), removed when the process exits normally.
// Returns its path with symlinks resolved, the form FullPath builds on once it is the current
// directory.
inline std::string MakeScratchDirectory() {
  static std::string made;
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hatchlet-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
  char resolved[PATH_MAX];
  FUZZ_CHECK(realpath(pattern.c_str(), resolved) != nullptr);
  made = resolved;
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return made;
}

// Writes the bytes as the whole content of the file.
inline void WriteWholeFile(const std::string& name, const uint8_t* data, size_t size) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    FUZZ_CHECK(n > 0);
    data += n;
    size -= static_cast<size_t>(n);
  }
  FUZZ_CHECK(close(fd) == 0);
}

}  // namespace hatchlet::fuzz
