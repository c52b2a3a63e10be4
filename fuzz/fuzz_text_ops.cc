// Fuzzes the text toolkit against the invariants its operations promise and against small models
// of them on std::string: primitives, case, replacement, quotes, numbers, weekdays, words,
// trimming and left filling.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "text/text.h"

namespace hatchlet::fuzz {
namespace {

constexpr size_t kCapacity = 255;

std::string Cut(std::string s) {
  if (s.size() > kCapacity) s.resize(kCapacity);
  return s;
}

char ModelLower(char c) {
  auto b = static_cast<uint8_t>(c);
  if ((b >= 0x41 && b <= 0x5A) || (b >= 0x80 && b <= 0x8F)) return static_cast<char>(b + 0x20);
  if (b >= 0x90 && b <= 0x9F) return static_cast<char>(b + 0x50);
  if (b == 0xF0) return static_cast<char>(0xF1);
  return c;
}

// A delimiter set together with its members, so the models need not trust CharSet.
struct Delims {
  CharSet set;
  std::string members;
  bool Has(char c) const { return members.find(c) != std::string::npos; }
};

Delims TakeDelims(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return {WordDelims, "\t "};
  auto a = in.ConsumeIntegral<uint8_t>();
  auto b = in.ConsumeIntegral<uint8_t>();
  return {CharSet{a, b}, std::string{static_cast<char>(a), static_cast<char>(b)}};
}

// --- Primitives and case ----------------------------------------------------------------------

void CheckPrimitives(const ShortStr& s, const ShortStr& source, int index, int count,
                     int capacity) {
  const std::string m = Str(s);
  const std::string src = Str(source);

  size_t from = index < 1 ? 0 : static_cast<size_t>(index - 1);
  std::string sub =
      from >= m.size() || count <= 0 ? "" : m.substr(from, static_cast<size_t>(count));
  FUZZ_CHECK(Str(SubText(s, index, count)) == sub);

  ShortStr inserted = s;
  InsertText(source, inserted, index, capacity);
  size_t at = std::min(from, m.size());
  std::string want = m.substr(0, at) + src + m.substr(at);
  want.resize(std::min(want.size(), static_cast<size_t>(std::clamp(capacity, 0, 255))));
  FUZZ_CHECK(Str(inserted) == want);

  ShortStr deleted = s;
  DeleteText(deleted, index, count);
  want = m;
  if (index >= 1 && count >= 1 && static_cast<size_t>(index) <= m.size()) {
    want.erase(from, static_cast<size_t>(count));
  }
  FUZZ_CHECK(Str(deleted) == want);

  FUZZ_CHECK(Str(s + source) == Cut(m + src));
  ShortStr appended = s;
  FUZZ_CHECK(appended.Append(source) == (m.size() + src.size() <= kCapacity));
  FUZZ_CHECK(Str(appended) == Cut(m + src));
  ShortStr doubled = s;
  FUZZ_CHECK(doubled.Append(doubled) == (2 * m.size() <= kCapacity));
  FUZZ_CHECK(Str(doubled) == Cut(m + m));

  size_t found = src.empty() ? std::string::npos : m.find(src);
  FUZZ_CHECK(FindText(source, s) == (found == std::string::npos ? 0 : static_cast<int>(found) + 1));

  FUZZ_CHECK(Str(UpperText(s)) == ModelUpper(m));
  std::string lower = m;
  for (char& c : lower) c = ModelLower(c);
  FUZZ_CHECK(Str(LowerText(s)) == lower);
}

// --- Replacement and quotes -------------------------------------------------------------------

// Replaces left to right; the search resumes right behind each inserted replacement, and every
// step is cut to 255 bytes. Returns false when a step was cut.
bool ModelReplaceAll(std::string& s, const std::string& find, const std::string& replacement,
                     bool case_sensitive) {
  const std::string f = case_sensitive ? find : ModelUpper(find);
  if (f.empty()) return true;
  bool fits = true;
  size_t from = 0;
  while (from <= s.size()) {
    std::string rest = s.substr(from);
    size_t q = (case_sensitive ? rest : ModelUpper(rest)).find(f);
    if (q == std::string::npos) break;
    size_t p = from + q;
    s.replace(p, f.size(), replacement);
    if (s.size() > kCapacity) {
      fits = false;
      s.resize(kCapacity);
    }
    from = p + replacement.size();
  }
  return fits;
}

void CheckReplaceAll(const ShortStr& s, const ShortStr& find, const ShortStr& replacement) {
  for (bool case_sensitive : {true, false}) {
    ShortStr got = s;
    bool fits = ReplaceAll(got, find, replacement, case_sensitive);
    std::string want = Str(s);
    bool want_fits = ModelReplaceAll(want, Str(find), Str(replacement), case_sensitive);
    FUZZ_CHECK(Str(got) == want);
    FUZZ_CHECK(fits == want_fits);
  }
}

// One pair of enclosing quotes goes; inside, each pair of adjacent quotes becomes one, and the
// quote that stays is not paired again.
std::string ModelUnquote(const std::string& s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
  std::string r;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    r += s[i];
    if (s[i] == '"' && i + 2 < s.size() && s[i + 1] == '"') ++i;
  }
  return r;
}

void CheckUnquote(const ShortStr& s) {
  // Also as an enclosed text, the case that does the work.
  for (const std::string& text : {Str(s), "\"" + Str(s).substr(0, 253) + "\""}) {
    ShortStr got = Unquote(Short(text));
    FUZZ_CHECK(got.Length() <= static_cast<int>(text.size()));
    FUZZ_CHECK(Str(got) == ModelUnquote(text));
  }
}

// --- Numbers and weekdays ---------------------------------------------------------------------

// Leading SPACEs, a sign, then "$" and hex digits making a 32-bit pattern, or decimal digits in
// the signed 32-bit range, up to the end of the text.
bool ModelNumber(const std::string& s, int32_t& out) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = s[i] == '-';
  if (s[i] == '+' || s[i] == '-') ++i;
  bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  if (i == s.size()) return false;
  uint64_t value = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return false;
  }
  if (!hex && value > (negative ? 0x80000000u : 0x7FFFFFFFu)) return false;
  uint32_t bits = static_cast<uint32_t>(value);
  out = static_cast<int32_t>(negative ? 0u - bits : bits);
  return true;
}

const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

int ModelWeekday(const std::string& s) {
  int32_t value = 0;
  if (ModelNumber(s, value) && value >= 0 && value <= 6) return value;
  for (int i = 0; i < 7; ++i) {
    if (ModelUpper(s) == ModelUpper(kShortDays[i]) || ModelUpper(s) == ModelUpper(kLongDays[i])) {
      return i;
    }
  }
  return 255;
}

void CheckNumbers(int32_t n, const ShortStr& s, uint32_t case_bits) {
  ShortStr plain = IntToText(n);
  FUZZ_CHECK(plain.Length() <= 11);
  FUZZ_CHECK(TextToInt(plain) == n);
  FUZZ_CHECK(TextToInt(ShortStr(" ") + plain) == n);
  FUZZ_CHECK(TextToInt(plain + " ") == 0);

  // Groups of three digits from the right; without the commas it reads back as the number.
  std::string grouped = Str(IntToGroupedText(n));
  FUZZ_CHECK(grouped.size() <= 14);
  std::string digits = grouped;
  digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
  FUZZ_CHECK(digits == Str(plain));
  FUZZ_CHECK(TextToInt(Short(digits)) == n);
  size_t sign = n < 0 ? 1 : 0;
  FUZZ_CHECK(grouped[sign] != ',');
  for (size_t from_right = 1; from_right <= grouped.size() - sign; ++from_right) {
    FUZZ_CHECK((grouped[grouped.size() - from_right] == ',') == (from_right % 4 == 0));
  }

  auto bits = static_cast<uint32_t>(n);
  ShortStr hex = HexLong(bits);
  FUZZ_CHECK(hex.Length() == 8);
  FUZZ_CHECK(TextToInt(ShortStr("$") + hex) == n);
  FUZZ_CHECK(TextToInt(ShortStr("-$") + LowerText(hex)) == static_cast<int32_t>(0u - bits));
  FUZZ_CHECK(Str(HexWord(static_cast<uint16_t>(bits))) == Str(hex).substr(4));

  int32_t model = 0;
  FUZZ_CHECK(TextToInt(s) == (ModelNumber(Str(s), model) ? model : 0));
  int weekday = WeekdayOf(s);
  FUZZ_CHECK((weekday >= 0 && weekday <= 6) || weekday == 255);
  FUZZ_CHECK(weekday == ModelWeekday(Str(s)));
  FUZZ_CHECK(WeekdayOf(plain) == (n >= 0 && n <= 6 ? n : 255));
  // The edges of the day numbers, which a random number rarely hits.
  int near = static_cast<int>(bits % 12) - 3;
  FUZZ_CHECK(WeekdayOf(IntToText(near)) == (near >= 0 && near <= 6 ? near : 255));

  // A day name in any mix of letter case.
  int day = static_cast<int>(bits % 7);
  std::string name = (case_bits & 0x80000000u) != 0 ? kLongDays[day] : kShortDays[day];
  for (size_t i = 0; i < name.size(); ++i) {
    name[i] = ((case_bits >> i) & 1) != 0 ? ModelUpper(name[i]) : ModelLower(name[i]);
  }
  FUZZ_CHECK(WeekdayOf(Short(name)) == day);
  FUZZ_CHECK(WeekdayOf(Short(name + " ")) == 255);
}

// --- Words, trimming, filling -----------------------------------------------------------------

void CheckWords(const ShortStr& s, const Delims& d, int n) {
  const std::string m = Str(s);
  int count = WordCount(s, d.set);
  FUZZ_CHECK(count >= 0 && count <= 128);

  // Word k starts where a non-member follows a member or the start, and runs to the next member.
  int k = 0;
  int letters = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    if (d.Has(m[i])) continue;
    ++letters;
    if (i > 0 && !d.Has(m[i - 1])) continue;
    ++k;
    FUZZ_CHECK(k <= count);
    FUZZ_CHECK(WordPosition(s, d.set, k) == static_cast<int>(i) + 1);
    size_t end = i;
    while (end < m.size() && !d.Has(m[end])) ++end;
    FUZZ_CHECK(Str(ExtractWord(s, d.set, k)) == m.substr(i, end - i));
  }
  FUZZ_CHECK(k == count);
  // The words hold every non-member and nothing else.
  int in_words = 0;
  for (int w = 1; w <= count; ++w) in_words += ExtractWord(s, d.set, w).Length();
  FUZZ_CHECK(in_words == letters);
  for (int beyond : {0, -1, count + 1, n}) {
    if (beyond >= 1 && beyond <= count) continue;
    FUZZ_CHECK(WordPosition(s, d.set, beyond) == 0);
    FUZZ_CHECK(ExtractWord(s, d.set, beyond).Empty());
  }

  // What follows the n-th single delimiter character.
  std::string after = Str(TextAfterDelims(s, d.set, n));
  std::string want;
  if (n <= 0) {
    want = m;
  } else {
    int seen = 0;
    for (size_t i = 0; i < m.size(); ++i) {
      if (d.Has(m[i]) && ++seen == n) {
        want = m.substr(i + 1);
        break;
      }
    }
  }
  FUZZ_CHECK(after == want);
}

void CheckTrim(const ShortStr& s, const Delims& d) {
  const std::string m = Str(s);
  size_t first = 0;
  while (first < m.size() && d.Has(m[first])) ++first;
  size_t last = m.size();
  while (last > first && d.Has(m[last - 1])) --last;
  FUZZ_CHECK(Str(TrimLeading(s, d.set)) == m.substr(first));
  FUZZ_CHECK(Str(TrimBoth(s, d.set)) == m.substr(first, last - first));
}

void CheckPadLeft(const ShortStr& s, uint8_t fill, int32_t width) {
  ShortStr padded = PadLeft(s, fill, width);
  int target = std::min<int32_t>(width, 255);
  if (s.Length() >= target) {
    FUZZ_CHECK(padded == s);
    return;
  }
  std::string want(static_cast<size_t>(target - s.Length()), static_cast<char>(fill));
  FUZZ_CHECK(Str(padded) == want + Str(s));
}

// The case tables, once for every byte.
void CheckCaseTables() {
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<uint8_t>(c);
    FUZZ_CHECK(UpperChar(b) == static_cast<uint8_t>(ModelUpper(static_cast<char>(b))));
    FUZZ_CHECK(LowerChar(b) == static_cast<uint8_t>(ModelLower(static_cast<char>(b))));
  }
}

void FuzzOne(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Texts come from the front of the input, numbers from its end.
  std::string raw = in.ConsumeRandomLengthString(300);
  ShortStr s = Short(raw);
  FUZZ_CHECK(static_cast<size_t>(s.Length()) == std::min(raw.size(), kCapacity));
  ShortStr find = Short(in.ConsumeRandomLengthString(40));
  ShortStr replacement = Short(in.ConsumeRandomLengthString(300));
  auto n = in.ConsumeIntegral<int32_t>();
  auto index = in.ConsumeIntegralInRange<int>(-2, 260);
  auto count = in.ConsumeIntegralInRange<int>(-2, 260);
  auto capacity = in.ConsumeIntegralInRange<int>(-2, 260);
  auto case_bits = in.ConsumeIntegral<uint32_t>();
  auto fill = in.ConsumeIntegral<uint8_t>();
  Delims delims = TakeDelims(in);

  CheckPrimitives(s, find, index, count, capacity);
  CheckReplaceAll(s, find, replacement);
  CheckUnquote(s);
  CheckNumbers(n, s, case_bits);
  CheckWords(s, delims, count);
  CheckTrim(s, delims);
  CheckPadLeft(s, fill, index);
  CheckPadLeft(s, fill, n);
}

}  // namespace
}  // namespace hatchlet::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hatchlet::fuzz::CheckCaseTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hatchlet::fuzz::FuzzOne(data, size);
  return 0;
}
