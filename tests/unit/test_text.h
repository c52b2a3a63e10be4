// ShortStr to and from std::string, so that tests can compare texts holding any byte.
#pragma once

#include <string>

#include "text/text.h"

namespace hatchlet {

inline std::string Str(const ShortStr& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes()), static_cast<size_t>(s.Length()));
}

// From a std::string, so that a text may hold NUL and any other byte.
inline ShortStr Short(const std::string& s) { return ShortStr(s.data(), s.size()); }

}  // namespace hatchlet
