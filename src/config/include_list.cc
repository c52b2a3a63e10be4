// The reader's list of started files.
#include "config/config.h"

namespace hatchlet {

IncludeList::IncludeList() {
  items_ = new StoredText*[1];
  room_ = 1;
}

IncludeList::~IncludeList() {
  for (int i = 0; i < count_; ++i) delete items_[i];
  delete[] items_;
}

ShortStr IncludeList::At(int index) const {
  if (index < 0 || index >= count_) return ShortStr();
  return items_[index]->Value();
}

bool IncludeList::Contains(const ShortStr& name) const {
  for (int i = 0; i < count_; ++i) {
    if (items_[i]->Equals(name)) return true;
  }
  return false;
}

void IncludeList::Append(const ShortStr& name) {
  if (count_ == room_) {
    StoredText** grown = new StoredText*[static_cast<size_t>(room_) + 1];
    for (int i = 0; i < count_; ++i) grown[i] = items_[i];
    delete[] items_;
    items_ = grown;
    ++room_;
  }
  items_[count_] = new StoredText;
  items_[count_]->Set(name);
  ++count_;
}

}  // namespace hatchlet
