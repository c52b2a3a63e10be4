// ShortStr to and from std::string, so that tests can compare texts holding any byte, and a
// comparison of dates field by field.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "text/text.h"

namespace hatchlet {

inline std::string Str(const ShortStr& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes()), static_cast<size_t>(s.Length()));
}

// From a std::string, so that a text may hold NUL and any other byte.
inline ShortStr Short(const std::string& s) { return ShortStr(s.data(), s.size()); }

// Every field of a date and time, each failure naming its field.
inline void ExpectSameParts(const DateParts& got, const DateParts& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
}

}  // namespace hatchlet
