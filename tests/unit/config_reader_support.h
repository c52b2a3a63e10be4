// What the config reader suites share: a reader that records every hook call and warning with
// the location it shows, one that rewords the directive warnings, CR LF lines, and the fixture
// of the suites over real files.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"
#include "text/text.h"

namespace hatchlet {

// Keywords starting with BOGUS are the ones it does not know.
class RecordingReader : public ConfigReader {
 public:
  std::vector<std::string> events;
  std::vector<int32_t> errors_at_unknown;
  std::vector<std::string> parsed_names;

  ParseResult Parse(const ShortStr& name) override {
    parsed_names.push_back(Str(name));
    return ConfigReader::Parse(name);
  }
  bool HandleKeyword(const ShortStr& keyword, const ShortStr& value) override {
    events.push_back("H " + Where() + Str(keyword) + " " + Str(value) +
                     (LineCut() ? " [cut]" : ""));
    return FindText("BOGUS", keyword) != 1;
  }
  void UnknownKeyword(const ShortStr& keyword, const ShortStr& value) override {
    events.push_back("U " + Where() + Str(keyword) + " " + Str(value));
    errors_at_unknown.push_back(ErrorCount());
  }
  // Warning would print; the tests read the located text instead.
  void ReportWarning(const ShortStr& text) override {
    events.push_back("W " + Str(LocatedText(text)));
  }
  [[noreturn]] void ReportFatal(const ShortStr& text) override {
    ADD_FAILURE() << "unexpected fatal stop: " << Str(LocatedText(text));
    std::abort();
  }

  std::vector<std::string> IncludeNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Includes().Count(); ++i) names.push_back(Str(Includes().At(i)));
    return names;
  }

 private:
  std::string Where() const { return Str(LocatedText("")); }
};

// A descendant that rewords the reader's own diagnostics.
class RewordingReader : public RecordingReader {
 public:
  ShortStr CannotOpenMessage(const ShortStr& name) override { return "open? " + name; }
  ShortStr CannotReadMessage(const ShortStr& name) override { return "read? " + name; }
  ShortStr CyclicIncludeMessage(const ShortStr& name) override { return "again? " + name; }
};

// The lines, each ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Runs in a fresh temporary directory that is the current directory, since the reader takes
// relative names against it. Expected names come from FullPath, so that they take the build's
// form ("/.../MAIN.CFG" on the host, "C:\...\MAIN.CFG" on W32).
class ConfigFilesTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    ClearIoError();
  }

  void TearDown() override {
    EXPECT_TRUE(IoOk()) << "an I/O error was left pending";
    ClearIoError();
    ScratchDirTest::TearDown();
  }

  // The upper-cased full path of a name, as the reader lists it.
  static std::string Listed(const std::string& name) {
    return Str(UpperText(FullPath(Short(name))));
  }
  static std::string At(const std::string& name, int line) {
    return Listed(name) + "(" + std::to_string(line) + "): ";
  }
  static std::string Handled(const std::string& name, int line, const std::string& pair) {
    return "H " + At(name, line) + pair;
  }
  static std::string Unknown(const std::string& name, int line, const std::string& pair) {
    return "U " + At(name, line) + pair;
  }
  static std::string Warned(const std::string& name, int line, const std::string& text) {
    return "W " + At(name, line) + text;
  }
};

}  // namespace hatchlet
