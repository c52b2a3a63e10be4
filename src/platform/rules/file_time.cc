// Packing file time stamps into 32 bits and back.
#include "platform/rules/file_time.h"

namespace hatchlet {

PackedFileTime PackFileTime(const DateParts& d) {
  // Dates the format cannot hold are pinned to its ends, which are never today.
  if (d.year < 1980) return PackFileTime(DateParts{1980, 1, 1, 0, 0, 0});
  if (d.year > 2107) return PackFileTime(DateParts{2107, 12, 31, 23, 59, 58});
  uint32_t packed =
      static_cast<uint32_t>(d.year - 1980) << 25 | static_cast<uint32_t>(d.month & 15) << 21 |
      static_cast<uint32_t>(d.day & 31) << 16 | static_cast<uint32_t>(d.hour & 31) << 11 |
      static_cast<uint32_t>(d.minute & 63) << 5 | static_cast<uint32_t>((d.second / 2) & 31);
  return static_cast<PackedFileTime>(packed);
}

DateParts UnpackFileTime(PackedFileTime t) {
  uint32_t u = static_cast<uint32_t>(t);
  DateParts d;
  d.year = static_cast<int32_t>(u >> 25) + 1980;
  d.month = static_cast<int32_t>(u >> 21 & 15);
  d.day = static_cast<int32_t>(u >> 16 & 31);
  d.hour = static_cast<int32_t>(u >> 11 & 31);
  d.minute = static_cast<int32_t>(u >> 5 & 63);
  d.second = static_cast<int32_t>(u & 31) * 2;
  return d;
}

}  // namespace hatchlet
