// The text and date toolkit: the one string type of the program and every operation on it.
//
// All text is code page 866 held in a ShortStr of at most 255 bytes. Results that would be
// longer are cut to 255 bytes silently; positions count from 1; out-of-range positions and
// counts are absorbed, so no operation reads or writes outside a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace hatchlet {

// A length byte followed by up to 255 bytes, held inline: a plain value, never on the heap.
class ShortStr {
 public:
  static constexpr int kCapacity = 255;

  constexpr ShortStr() = default;
  // From a NUL-terminated literal or buffer; cut to 255 bytes.
  ShortStr(const char* text);  // NOLINT(google-explicit-constructor): texts are written as literals
  ShortStr(const void* bytes, size_t count);

  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  const uint8_t* Bytes() const { return bytes_; }
  uint8_t* MutableBytes() { return bytes_; }
  // The byte at 1-based position `pos`; the caller keeps pos within 1..Length().
  uint8_t operator[](int pos) const { return bytes_[pos - 1]; }
  uint8_t& operator[](int pos) { return bytes_[pos - 1]; }

  // Sets the length; a value outside 0..255 is clamped. Bytes beyond the old length are left
  // as they are, so callers fill them.
  void SetLength(int length);
  // Appends, cutting at 255 bytes. Returns false when something was cut.
  bool Append(const ShortStr& tail);
  bool Append(uint8_t c);

  friend bool operator==(const ShortStr& a, const ShortStr& b);

 private:
  uint8_t length_ = 0;
  uint8_t bytes_[kCapacity] = {};
};

static_assert(sizeof(ShortStr) == 256, "ShortStr is a length byte and 255 bytes");

// Joining: a followed by b, cut to 255 bytes.
ShortStr operator+(const ShortStr& a, const ShortStr& b);

// A constant set over the 256 byte values; member c is bit c mod 8 of byte c div 8.
class CharSet {
 public:
  constexpr CharSet(std::initializer_list<uint8_t> members) {
    for (uint8_t c : members) bits_[c >> 3] = static_cast<uint8_t>(bits_[c >> 3] | (1u << (c & 7)));
  }
  constexpr bool Contains(uint8_t c) const { return (bits_[c >> 3] >> (c & 7)) & 1u; }

 private:
  uint8_t bits_[32] = {};
};

// TAB and SPACE: the only blanks of the program.
inline constexpr CharSet WordDelims{9, 32};

// --- Primitives -----------------------------------------------------------------------------

ShortStr SubText(const ShortStr& s, int index, int count);
// Inserts source into s before position index; s keeps at most `capacity` bytes (at most 255).
void InsertText(const ShortStr& source, ShortStr& s, int index, int capacity = 255);
void DeleteText(ShortStr& s, int index, int count);
// 1-based position of the first occurrence of pattern in s; 0 when absent or pattern is empty.
int FindText(const ShortStr& pattern, const ShortStr& s);
ShortStr CharText(uint8_t c);
// The byte at index, or NUL beyond the length.
uint8_t CharAt(const ShortStr& s, int index);

// A text owned on the heap, held as exactly its own bytes; the empty text is held as nothing.
class StoredText {
 public:
  StoredText() = default;
  ~StoredText();
  StoredText(const StoredText&) = delete;
  StoredText& operator=(const StoredText&) = delete;

  void Set(const ShortStr& text);
  void Clear();
  bool Absent() const { return block_ == nullptr; }
  // Compares in place, without copying the stored text out.
  bool Equals(const ShortStr& text) const;
  // The stored text, or the empty text when none is stored.
  ShortStr Value() const;

 private:
  uint8_t* block_ = nullptr;  // length byte followed by the bytes
};

ShortStr StoredTextOrEmpty(const StoredText* text);

// --- Case mapping in code page 866 ---------------------------------------------------------

uint8_t UpperChar(uint8_t c);
uint8_t LowerChar(uint8_t c);
void UpperInPlace(ShortStr& s);
void LowerInPlace(ShortStr& s);
ShortStr UpperText(const ShortStr& s);
ShortStr LowerText(const ShortStr& s);

// --- Trimming, words, fill, quotes and replacement -----------------------------------------

ShortStr TrimLeading(const ShortStr& s, const CharSet& delims);
ShortStr TrimBoth(const ShortStr& s, const CharSet& delims);
ShortStr TrimLeadingBlanks(const ShortStr& s);
void TrimLeadingBlanksInPlace(ShortStr& s);
void TrimBlanksInPlace(ShortStr& s);

int WordCount(const ShortStr& s, const CharSet& delims);
int WordPosition(const ShortStr& s, const CharSet& delims, int n);
ShortStr ExtractWord(const ShortStr& s, const CharSet& delims, int n);
// What follows the n-th single delimiter character of s.
ShortStr TextAfterDelims(const ShortStr& s, const CharSet& delims, int n);
ShortStr TextAfterBlanks(const ShortStr& s, int n);

ShortStr PadLeft(const ShortStr& s, uint8_t fill, int32_t width);
ShortStr Unquote(const ShortStr& s);
// Replaces every occurrence of find, left to right, resuming behind each inserted replacement.
// Returns false when the text had to be cut at 255 bytes on the way.
bool ReplaceAll(ShortStr& s, const ShortStr& find, const ShortStr& replacement,
                bool case_sensitive);

struct MacroReplacement {
  ShortStr find;
  ShortStr replacement;
};
// Applies the rows in order, each as ReplaceAll without regard to case, to the whole text and not
// to a text cut at 255 bytes; replaces s by the result when it is at most `limit` bytes long and
// returns true, else leaves s alone and returns false. Texts of up to 64 KiB are held on the
// way, which is room enough for any result that can end within 255 bytes while every
// replacement but the first may shrink its macro to one byte. `origins`, when given, gets a mark
// for each byte of the result: the 1-based row that put it there, or 0 for the text's own;
// `full_length`, when given, the result's length, also when too long (-1 past the room).
bool ExpandInFull(ShortStr& s, const MacroReplacement* rows, int count, int limit,
                  uint8_t* origins = nullptr, int32_t* full_length = nullptr);

// --- Numbers, dates and weekday names ------------------------------------------------------

// The calendar fields of a file time stamp or of today.
struct DateParts {
  int32_t year = 0;  // all four digits
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

extern const char* const MonthShortNames[13];  // index 1..12
extern const char* const DayShortNames[7];     // index 0 (Sunday)..6
extern const char* const DayLongNames[7];

ShortStr IntToText(int32_t value);
ShortStr IntToGroupedText(int32_t value);
ShortStr TwoDigitText(int32_t value);
ShortStr HexWord(uint16_t value);
ShortStr HexLong(uint32_t value);
// The number in s, decimal or "$" hexadecimal; 0 when s is not a number. In a build of 16-bit
// integers (HATCHLET_INTEGER_BITS, set by the build: DPMI's) the low 16 bits, read as signed.
int32_t TextToInt(const ShortStr& s);
// Weekday 0 (Sunday)..6 of a number or an English day name; 255 when s names no weekday. In a
// build of 16-bit integers the low 16 bits of a number are tested, read as unsigned.
int WeekdayOf(const ShortStr& s);

void GetToday(int32_t& day, int32_t& month, int32_t& year);
void GetNow(int32_t& hour, int32_t& minute, int32_t& second);
int32_t TwoDigitYear(int32_t year);
bool IsToday(const DateParts& d);
// The current local date and time as "DD Mon YY HH:MM:SS".
ShortStr DateTimeText();

// --- Calendar days -------------------------------------------------------------------------
// Only the year, month and day of a DateParts count; dates made here are at 00:00:00.

bool SameDay(const DateParts& a, const DateParts& b);
bool IsLeapYear(int32_t year);
// 0 for a month that is none.
int32_t DaysInMonth(int32_t year, int32_t month);
// 0 = Sunday .. 6 = Saturday.
int32_t DayOfWeek(const DateParts& date);
DateParts AddDays(const DateParts& date, int32_t days);
// How many days `to` lies after `from`; negative when before.
int32_t DaysBetween(const DateParts& from, const DateParts& to);
// Whether a run on that day can tell from a flag file's date that its job was sent: from
// 1980-01-02 (1980-01-01 is the date of a flag made for a lock, which marks no send) to
// 2107-12-30 (the day after it, which also counts as sent, must fit the packed date too).
bool FlagDatesServe(const DateParts& day);
// "YYYY-MM-DD" of a real date in the years that file dates can hold (1980..2107).
bool ReadIsoDate(const ShortStr& text, DateParts& date);
ShortStr IsoDateText(const DateParts& date);

}  // namespace hatchlet
