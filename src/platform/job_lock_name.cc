// Names of the OS objects that lock jobs. A full flag path is longer than such names may be, so
// the name carries a hash of it: two independent 64-bit hashes, so that two flag files of a
// node never meet at one lock by chance.
#include "platform/backend.h"

namespace hatchlet {
namespace {

uint64_t Fnv1a(const ShortStr& s) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 1; i <= s.Length(); ++i) h = (h ^ s[i]) * 0x100000001B3ull;
  return h;
}

uint64_t MixHash(const ShortStr& s) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(s.Length());
  for (int i = 1; i <= s.Length(); ++i) {
    h = (h ^ s[i]) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h;
}

ShortStr Hex64(uint64_t v) {
  return HexLong(static_cast<uint32_t>(v >> 32)) + HexLong(static_cast<uint32_t>(v));
}

}  // namespace

ShortStr backend::JobLockName(const ShortStr& prefix, const ShortStr& full_flag_path,
                              bool fold_case) {
  ShortStr key = fold_case ? UpperText(full_flag_path) : full_flag_path;
  return prefix + Hex64(Fnv1a(key)) + Hex64(MixHash(key));
}

}  // namespace hatchlet
