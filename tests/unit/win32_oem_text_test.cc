// The W32 backend takes the command line, names, the environment and the interpreter's command
// in the OEM code page, byte for byte, and never lets a look-alike stand in for a character that
// the code page lacks.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/rules/command_line.h"
#include "platform/win32/win32_internal.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// The character that byte E4 stands for in the code page; the ANSI code page reads it as
// another one, or has none.
wchar_t OemLetter() {
  wchar_t letter = 0;
  EXPECT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\xE4", 1, &letter, 1), 1);
  return letter;
}

CommandLine Quoted(const char* text) {
  return CommandLine{CommandLineStyle::kQuotedArguments, nullptr, text, std::strlen(text)};
}

// Rows with characters that the code page lacks hold for the code pages of one byte a character.
bool OemIsSingleByte() {
  CPINFO info;
  return GetCPInfo(CP_OEMCP, &info) && info.MaxCharSize == 1;
}

TEST(Win32OemTextTest, CommandLineIsSpeltInTheOemCodePage) {
  if (!OemIsSingleByte()) GTEST_SKIP() << "the rows are for code pages of one byte a character";
  struct Item {
    std::string text;
    bool fits;
  };
  struct Case {
    const char* what;
    std::wstring line;
    std::vector<Item> items;  // the program name first
  };
  const std::wstring letter(1, OemLetter());
  const Case kCases[] = {
      {"a letter of the code page is its byte",
       L"p " + letter + L".cfg",
       {{"p", true}, {"\xE4.cfg", true}}},
      {"a full-width backslash becomes no separator",
       L"p a\uFF3Cb.cfg c.cfg",
       {{"p", true}, {"a?b.cfg", false}, {"c.cfg", true}}},
      {"a look-alike of a control character separates nothing",
       L"p a\u263Ab",
       {{"p", true}, {"a?b", false}}},
      {"full-width quotes hold no blanks",
       L"p \uFF02a b\uFF02",
       {{"p", true}, {"?a", false}, {"b?", false}}},
      {"a character beyond 16 bits is one default character",
       L"p a\U0001F600b z",
       {{"p", true}, {"a?b", false}, {"z", true}}},
      {"a quoted argument with a lacking character",
       L"p \"x \u4E00\" y",
       {{"p", true}, {"x ?", false}, {"y", true}}},
      {"a long argument is cut",
       L"p " + std::wstring(300, L'a') + L" z",
       {{"p", true}, {std::string(255, 'a'), false}, {"z", true}}},
      {"a lacking program name", L"\u4E00.exe a", {{"?.exe", false}, {"a", true}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    win32::OemCommandLine line = win32::ConvertCommandLine(c.line.c_str());
    ASSERT_NE(line.plain, nullptr);
    EXPECT_EQ(CountItems(Quoted(line.plain)), static_cast<int>(c.items.size()));
    EXPECT_EQ(CountItems(Quoted(line.judged)), static_cast<int>(c.items.size()));
    for (size_t i = 0; i < c.items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Str(ItemAt(Quoted(line.plain), static_cast<int>(i) + 1)), c.items[i].text);
      EXPECT_EQ(ItemFitsAt(Quoted(line.judged), static_cast<int>(i) + 1), c.items[i].fits);
    }
    HeapFree(GetProcessHeap(), 0, line.plain);
  }
}

TEST(Win32OemTextTest, EnvironmentIsReadInTheOemCodePage) {
  const std::wstring value = L"x" + std::wstring(1, OemLetter()) + L"y";
  ASSERT_TRUE(SetEnvironmentVariableW(L"HATCHLET_OEM_TEST", value.c_str()));
  EXPECT_EQ(Str(EnvValue("hatchlet_oem_test")), "x\xE4y");
  SetEnvironmentVariableW(L"HATCHLET_OEM_TEST", nullptr);
}

// The interpreter compares the command's byte with a variable that holds the character it
// stands for in the code page, and ends with 3 when they are the same.
TEST(Win32OemTextTest, InterpreterGetsTheCommandInTheOemCodePage) {
  const std::wstring letter(1, OemLetter());
  ASSERT_TRUE(SetEnvironmentVariableW(L"HATCHLET_OEM_TEST", letter.c_str()));
  ProcessorEnd end = RunCommandInterpreter("if \"%HATCHLET_OEM_TEST%\"==\"\xE4\" exit 3");
  EXPECT_EQ(end.start_error.system, 0);
  EXPECT_EQ(end.exit_code, 3);
  SetEnvironmentVariableW(L"HATCHLET_OEM_TEST", nullptr);
}

// As at the program's start, the system's file calls take their names in the OEM code page.
class Win32OemPathTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    SetFileApisToOEM();
  }
  void TearDown() override {
    SetFileApisToANSI();
    ScratchDirTest::TearDown();
  }
  // Wine under a host locale that is not installed holds ASCII names only.
  static bool MadeDir(const std::wstring& name) { return CreateDirectoryW(name.c_str(), nullptr); }
};

TEST_F(Win32OemPathTest, FullPathSpellsTheCurrentDirectoryInTheOemCodePage) {
  const std::wstring dir = L"d" + std::wstring(1, OemLetter());
  if (!MadeDir(dir)) GTEST_SKIP() << "no such name can be made here";
  ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
  const std::string base = made_ + "\\d\xE4";
  ShortStr full;
  EXPECT_TRUE(FullPathFits("", full));
  EXPECT_EQ(Str(full), base);
  EXPECT_TRUE(FullPathFits("a.flg", full));
  EXPECT_EQ(Str(full), base + "\\a.flg");
  // The name made by its full path is the one that the current directory holds.
  ASSERT_TRUE(CreateEmptyFile(full, PackFileTime(DateParts{2024, 1, 2, 3, 4, 6})));
  EXPECT_EQ(Get("a.flg"), "");
}

TEST_F(Win32OemPathTest, FullPathWithACharacterTheCodePageLacksDoesNotFit) {
  if (!OemIsSingleByte()) GTEST_SKIP() << "the code page may have the character";
  if (!MadeDir(L"d\u4E00")) GTEST_SKIP() << "no such name can be made here";
  ASSERT_TRUE(SetCurrentDirectoryW(L"d\u4E00"));
  ShortStr full;
  EXPECT_FALSE(FullPathFits("a.flg", full));
  EXPECT_FALSE(FullPathFits("", full));
}

TEST_F(Win32OemPathTest, FileNamesReachTheSystemInTheOemCodePage) {
  if (!MadeDir(std::wstring(1, OemLetter()) + L".dir")) {
    GTEST_SKIP() << "no such name can be made here";
  }
  ASSERT_TRUE(CreateEmptyFile("\xE4.flg", PackFileTime(DateParts{2024, 1, 2, 3, 4, 6})));
  EXPECT_NE(FileDate("\xE4.flg"), kMissingFile);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"*.flg", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_EQ(std::wstring(found.cFileName), std::wstring(1, OemLetter()) + L".flg");
}

// A series' mask and the names it matches are bytes of the OEM code page, as every other name.
TEST_F(Win32OemPathTest, SeriesNamesComeInTheOemCodePage) {
  const std::wstring letter(1, OemLetter());
  if (!MadeDir(L"d" + letter)) GTEST_SKIP() << "no such name can be made here";
  HANDLE h = CreateFileW((L"d" + letter + L"\\" + letter + L".362").c_str(), GENERIC_WRITE, 0,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  GrowableArray<FileMatch> matches;
  FindFileMatches("d\xE4\\\xE4.*", matches);
  EXPECT_EQ(PlatformStatus.system, 0);
  ASSERT_EQ(matches.Count(), 1);
  EXPECT_EQ(Str(matches[0].name), "\xE4.362");
  EXPECT_TRUE(IsToday(UnpackFileTime(matches[0].date)));
}

}  // namespace
}  // namespace hatchlet
