// The reader's list of started files.
#include <cstring>

#include "config/config.h"

namespace hatchlet {

IncludeList::~IncludeList() {
  for (int i = 0; i < names_.Count(); ++i) delete[] names_[i];
}

ShortStr IncludeList::At(int index) const {
  if (index < 0 || index >= names_.Count()) return ShortStr();
  return ShortStr(names_[index] + 1, names_[index][0]);
}

uint32_t IncludeList::NameHash(const ShortStr& name) {
  return ByteKeySet::Hash(name.Bytes(), static_cast<size_t>(name.Length()));
}

bool IncludeList::Contains(const ShortStr& name) const {
  return index_.Contains(name.Bytes(), static_cast<size_t>(name.Length()));
}

void IncludeList::Append(const ShortStr& name) {
  // A block of its own, which stays where it is as the list grows: the index keys on its bytes.
  auto* text = new uint8_t[static_cast<size_t>(name.Length()) + 1];
  text[0] = static_cast<uint8_t>(name.Length());
  std::memcpy(text + 1, name.Bytes(), static_cast<size_t>(name.Length()));
  names_.Append(text);
  index_.Add(text + 1, static_cast<size_t>(name.Length()));
}

}  // namespace hatchlet
