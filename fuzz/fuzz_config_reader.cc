// Fuzzes a whole ConfigReader parse over a small include tree. The input is cut at NUL bytes
// into up to four files, "a" to "d", in a private directory; "a" is parsed, and its lines may
// include the others (or themselves, or names that do not exist) in any spelling.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"

namespace hatchlet::fuzz {
namespace {

constexpr const char* kFileNames[4] = {"a", "b", "c", "d"};
constexpr const char* kKnownKeywords[6] = {"FILEECHO",  "FILENAME", "DESCRIPTION",
                                           "RUNSTRING", "FLAGNAME", "WHEN"};

std::string scratch_dir;  // as FullPath sees it
int home_dir = -1;        // the directory the fuzzer was started in

// Whether the path is the directory or lies in it; `dir` is its path in the same letter case.
bool Inside(const ShortStr& path, const std::string& dir) {
  std::string p = Str(path);
  return p == dir || p.rfind(dir + "/", 0) == 0;
}

// Records every hook call and checks what the reader promises at each of them.
class CheckingReader : public ConfigReader {
 public:
  // Four files nest at most three levels below "a": a reader that goes two deep meets its
  // nesting stop too.
  static constexpr int kLevels = 2;
  CheckingReader() { LimitIncludeLevels(kLevels); }

  int unknown_calls = 0;
  int warnings = 0;
  int refusals = 0;  // Parse calls that returned ParseAlreadyRead
  int stops = 0;     // fatal stops: an INCLUDE line cut at the limit, or one nested too deep

  ParseResult Parse(const ShortStr& name) override {
    const int listed_before = Includes().Count();
    const int32_t errors_before = ErrorCount();
    const int stops_before = stops;
    ShortStr path;
    if (!FullPathFits(name, path)) {
      // Cut, the path would name another file: refused before it is listed or opened.
      ParseResult r = ConfigReader::Parse(name);
      FUZZ_CHECK(r == ParseCannotOpen);
      FUZZ_CHECK(Includes().Count() == listed_before);
      FUZZ_CHECK(ErrorCount() == errors_before);
      return r;
    }
    // Names outside the private directory are never opened: a device such as /dev/zero has no
    // end, and the fuzzer must not read or depend on files of the machine.
    if (!Inside(path, scratch_dir)) return ParseCannotOpen;
    levels_.push_back({UpperText(path), 0});
    ParseResult r = ConfigReader::Parse(name);
    levels_.pop_back();
    FUZZ_CHECK(r == ParseOk || r == ParseCannotOpen || r == ParseCannotRead ||
               r == ParseAlreadyRead || r == ParseStopped);
    // A stop ends every level of the reading, and only a stop does.
    FUZZ_CHECK((r == ParseStopped) == (stops > stops_before));
    if (r == ParseAlreadyRead) {
      // Refused before anything is opened: one error, nothing listed.
      ++refusals;
      FUZZ_CHECK(ErrorCount() == errors_before + 1);
      FUZZ_CHECK(Includes().Count() == listed_before);
    } else {
      // Listed before it is opened, whatever happens to the file.
      FUZZ_CHECK(Includes().Count() > listed_before);
      FUZZ_CHECK(Includes().At(listed_before) == UpperText(path));
      if (r == ParseCannotOpen) FUZZ_CHECK(ErrorCount() == errors_before);
    }
    return r;
  }

  bool HandleKeyword(const ShortStr& keyword, const ShortStr& value) override {
    CheckNewLine();
    std::string k = Str(keyword);
    std::string v = Str(value);
    FUZZ_CHECK(!k.empty());
    FUZZ_CHECK(keyword == UpperText(keyword));
    FUZZ_CHECK(!(keyword == ShortStr("INCLUDE")));  // directives never reach the hook
    FUZZ_CHECK(k.find_first_of(" \t") == std::string::npos);
    FUZZ_CHECK(v.empty() || (!IsBlank(v.front()) && !IsBlank(v.back())));
    for (const std::string* part : {&k, &v}) {
      FUZZ_CHECK(part->find(';') == std::string::npos);
      FUZZ_CHECK(part->find("//") == std::string::npos);
    }
    last_keyword_ = keyword;
    last_value_ = value;
    errors_at_handle_ = ErrorCount();
    for (const char* known : kKnownKeywords) {
      if (keyword == ShortStr(known)) return true;
    }
    return false;
  }

  void UnknownKeyword(const ShortStr& keyword, const ShortStr& value) override {
    ++unknown_calls;
    // The same pair, on the same line, after the error for it was counted.
    FUZZ_CHECK(keyword == last_keyword_ && value == last_value_);
    FUZZ_CHECK(FileName() == levels_.back().name && LineNo() == levels_.back().last_line);
    FUZZ_CHECK(ErrorCount() == errors_at_handle_ + 1);
  }

  void ReportWarning(const ShortStr& text) override {
    ++warnings;
    // Located at the directive's own line of the including file, after the nested Parse.
    CheckNewLine();
    std::string t = Str(text);
    FUZZ_CHECK(t.rfind("Unable to open file ", 0) == 0 || t.rfind("Unable to read file ", 0) == 0 ||
               t.rfind("Cyclic/dupe include - ", 0) == 0);
  }

  // A cut INCLUDE operand would name some other file, and a directive in a file at the deepest
  // level would go deeper than the reader serves, so the reader stops there, at that line, and
  // no hook is called after it.
  void ReportFatal(const ShortStr& text) override {
    CheckNewLine();
    const bool deepest = levels_.size() == static_cast<size_t>(kLevels) + 1;
    if (Str(text) == "includes are nested too deeply") {
      FUZZ_CHECK(deepest && NestedTooDeep());
    } else {
      FUZZ_CHECK(Str(text) == "value of keyword \"Include\" is too long");
      FUZZ_CHECK(!NestedTooDeep());
    }
    ++stops;
  }

 private:
  struct Level {
    ShortStr name;      // upper-cased full path of the file being read
    int32_t last_line;  // line of the last hook call or warning in it
  };

  // Each line gives at most one keyword call or one warning, in line order.
  void CheckNewLine() {
    FUZZ_CHECK(stops == 0);
    FUZZ_CHECK(!levels_.empty());
    Level& level = levels_.back();
    FUZZ_CHECK(FileName() == level.name);
    FUZZ_CHECK(LineNo() > level.last_line);
    level.last_line = LineNo();
  }

  std::vector<Level> levels_;
  ShortStr last_keyword_;
  ShortStr last_value_;
  int32_t errors_at_handle_ = 0;
};

void WriteTree(const uint8_t* data, size_t size) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    if (start > size) {
      unlink(kFileNames[i]);
      continue;
    }
    size_t end = start;
    if (i < 3) {
      while (end < size && data[end] != 0) ++end;
    } else {
      end = size;  // the last file takes the rest, NUL bytes included
    }
    WriteWholeFile(kFileNames[i], data + start, end - start);
    start = end + 1;
  }
}

void CheckParse() {
  CheckingReader reader;
  ClearIoError();
  // "a" is always a regular file, so problems inside it never change the result; only a stop does.
  FUZZ_CHECK(reader.Parse("a") == (reader.stops > 0 ? ParseStopped : ParseOk));
  FUZZ_CHECK(IoOk());
  FUZZ_CHECK(reader.ErrorCount() >= reader.unknown_calls);
  // Every error is an unknown keyword, a directive that failed (it warns), or a refused name.
  FUZZ_CHECK(reader.ErrorCount() == reader.unknown_calls + reader.warnings + reader.refusals);

  const IncludeList& list = reader.Includes();
  FUZZ_CHECK(list.Count() >= 1);
  for (int i = 0; i < list.Count(); ++i) {
    FUZZ_CHECK(Inside(list.At(i), ModelUpper(scratch_dir)));
    for (int j = 0; j < i; ++j) FUZZ_CHECK(!(list.At(i) == list.At(j)));
  }

  // A second Parse of a file already read is refused and changes nothing else.
  const int listed = list.Count();
  const int32_t errors = reader.ErrorCount();
  const int warnings = reader.warnings;
  FUZZ_CHECK(reader.Parse("a") == ParseAlreadyRead);
  FUZZ_CHECK(reader.ErrorCount() == errors + 1);
  FUZZ_CHECK(list.Count() == listed && reader.warnings == warnings);
}

}  // namespace
}  // namespace hatchlet::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hatchlet::fuzz::scratch_dir = hatchlet::fuzz::MakeScratchDirectory();
  hatchlet::fuzz::home_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(hatchlet::fuzz::home_dir >= 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Include operands are taken against the current directory. It is the scratch directory only
  // while an input runs, so the fuzzer's own relative paths (corpus, dictionary) keep working.
  FUZZ_CHECK(chdir(hatchlet::fuzz::scratch_dir.c_str()) == 0);
  hatchlet::fuzz::WriteTree(data, size);
  // The program's heap meter sees every block of the parse, and all of them come back.
  const int32_t heap_before = hatchlet::HeapInUse();
  hatchlet::fuzz::CheckParse();
  FUZZ_CHECK(hatchlet::HeapInUse() == heap_before);
  FUZZ_CHECK(fchdir(hatchlet::fuzz::home_dir) == 0);
  return 0;
}
