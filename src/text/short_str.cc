// ShortStr and its primitive operations.
#include <cstring>

#include "text/text.h"

namespace hatchlet {

// A null pointer gives the empty text, since strlen must not be called on null.
ShortStr::ShortStr(const char* text) : ShortStr(text, text ? std::strlen(text) : 0) {}

ShortStr::ShortStr(const void* bytes, size_t count) {
  if (count > kCapacity) count = kCapacity;
  length_ = static_cast<uint8_t>(count);
  // With nothing to copy, bytes may be null, which memcpy does not allow even for a count of zero.
  if (count > 0) std::memcpy(bytes_, bytes, count);
}

void ShortStr::SetLength(int length) {
  if (length < 0) length = 0;
  if (length > kCapacity) length = kCapacity;
  length_ = static_cast<uint8_t>(length);
}

bool ShortStr::Append(const ShortStr& tail) {
  // Read before writing: tail may be this very text.
  int tail_length = tail.length_;
  int room = kCapacity - length_;
  int n = tail_length <= room ? tail_length : room;
  // A text of 200 bytes appended to itself has room for 55, so it ends at 255 bytes and the result
  // is false.
  std::memmove(bytes_ + length_, tail.bytes_, static_cast<size_t>(n));
  length_ = static_cast<uint8_t>(length_ + n);
  return n == tail_length;
}

bool ShortStr::Append(uint8_t c) {
  if (length_ == kCapacity) return false;
  bytes_[length_++] = c;
  return true;
}

bool operator==(const ShortStr& a, const ShortStr& b) {
  // Bytes past the length are not compared; shortening a text leaves old ones there.
  return a.length_ == b.length_ && std::memcmp(a.bytes_, b.bytes_, a.length_) == 0;
}

ShortStr operator+(const ShortStr& a, const ShortStr& b) {
  ShortStr r = a;
  r.Append(b);
  return r;
}

ShortStr SubText(const ShortStr& s, int index, int count) {
  // Raising the index does not shorten the count: index -1 and count 2 on "abc" give "ab".
  if (index < 1) index = 1;
  if (index > s.Length() || count <= 0) return ShortStr();
  int available = s.Length() - index + 1;
  if (count > available) count = available;
  return ShortStr(s.Bytes() + index - 1, static_cast<size_t>(count));
}

void InsertText(const ShortStr& source, ShortStr& s, int index, int capacity) {
  if (capacity > ShortStr::kCapacity) capacity = ShortStr::kCapacity;
  if (capacity < 0) capacity = 0;
  if (index < 1) index = 1;
  if (index > s.Length() + 1) index = s.Length() + 1;
  // The result is built apart from s, so source may be s itself. Whatever exceeds the capacity is
  // lost from the end, the old tail first.
  ShortStr r = SubText(s, 1, index - 1);
  r.Append(source);
  r.Append(SubText(s, index, ShortStr::kCapacity));
  if (r.Length() > capacity) r.SetLength(capacity);
  s = r;
}

void DeleteText(ShortStr& s, int index, int count) {
  // Unlike SubText, an index below 1 is not moved up to 1; nothing is deleted.
  if (index < 1 || count < 1 || index > s.Length()) return;
  int available = s.Length() - index + 1;
  if (count > available) count = available;
  uint8_t* b = s.MutableBytes();
  // The ranges can overlap, hence memmove. Deleting 2 bytes at index 2 of "abcdef" moves the 3
  // bytes "def" to offset 1, giving "adef".
  std::memmove(b + index - 1, b + index - 1 + count,
               static_cast<size_t>(s.Length() - (index - 1) - count));
  s.SetLength(s.Length() - count);
}

int FindText(const ShortStr& pattern, const ShortStr& s) {
  int m = pattern.Length();
  int n = s.Length();
  // Turning away an empty pattern here also keeps the read of p[0] below within the pattern.
  if (m == 0 || m > n) return 0;
  const uint8_t* p = pattern.Bytes();
  const uint8_t* t = s.Bytes();
  for (int i = 0; i + m <= n; ++i) {
    if (t[i] == p[0] && std::memcmp(t + i, p, static_cast<size_t>(m)) == 0) return i + 1;
  }
  return 0;
}

ShortStr CharText(uint8_t c) { return ShortStr(&c, 1); }

uint8_t CharAt(const ShortStr& s, int index) {
  if (index < 1 || index > s.Length()) return 0;
  return s[index];
}

StoredText::~StoredText() { Clear(); }

void StoredText::Clear() {
  delete[] block_;
  // Set and the destructor both call Clear, so a pointer left in place would be freed twice.
  block_ = nullptr;
}

void StoredText::Set(const ShortStr& text) {
  Clear();
  if (text.Empty()) return;
  // A block of the text's own size, a length byte before its bytes: a record that stores a text
  // holds no more than the text.
  block_ = new uint8_t[static_cast<size_t>(text.Length()) + 1];
  block_[0] = static_cast<uint8_t>(text.Length());
  std::memcpy(block_ + 1, text.Bytes(), static_cast<size_t>(text.Length()));
}

bool StoredText::Equals(const ShortStr& text) const {
  // Set stores no block for an empty text, so a null block equals only that.
  if (block_ == nullptr) return text.Empty();
  return block_[0] == text.Length() &&
         std::memcmp(block_ + 1, text.Bytes(), static_cast<size_t>(text.Length())) == 0;
}

ShortStr StoredText::Value() const {
  if (block_ == nullptr) return ShortStr();
  return ShortStr(block_ + 1, block_[0]);
}

ShortStr StoredTextOrEmpty(const StoredText* text) {
  return text == nullptr ? ShortStr() : text->Value();
}

}  // namespace hatchlet
