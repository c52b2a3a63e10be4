// The W32 backend's file access: only regular disk files are opened, device names are refused
// without being opened, and each mode meets an existing or missing file as it should.
#include <windows.h>
// <windows.h> names its DeleteFileA so; the backend's own is meant here.
#undef DeleteFile

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

using backend::OpenMode;

struct NamedMode {
  OpenMode mode;
  const char* name;
};
const NamedMode kModes[] = {
    {backend::kOpenRead, "read"},
    {backend::kOpenRewrite, "rewrite"},
    {backend::kOpenAppend, "append"},
    {backend::kOpenUpdate, "update"},
    {backend::kOpenCreateNew, "create new"},
};

TEST(Win32DeviceNameTest, TellsDevicesFromFilesAsTheSystemDoes) {
  struct Case {
    std::string path;
    bool device;
  };
  std::vector<Case> cases = {
      {"NUL", true},
      {"nul", true},
      {"Con", true},
      {"PRN", true},
      {"aux", true},
      {"COM1", true},
      {"com9", true},
      {"LPT1", true},
      {"Lpt9", true},
      {"CONIN$", true},
      {"conout$", true},
      // Any extension, trailing blanks or a colon leave the device name.
      {"NUL.flg", true},
      {"nul.tar.gz", true},
      {"CON .txt", true},
      {"NUL  ", true},
      {"con:", true},
      {"PRN.", true},
      // Only the last part counts, wherever it stands.
      {"C:NUL", true},
      {"C:\\flags\\aux.flg", true},
      {"flags/COM3.log", true},
      {"\\\\server\\share\\lpt2", true},
      {"NUL\\a.flg", false},
      {"con.d\\a.flg", false},
      // Near misses are files.
      {"NULL", false},
      {"NUL1", false},
      {"COM0", false},
      {"COM10", false},
      {"LPT", false},
      {"CONSOLE", false},
      {"xNUL", false},
      {"a.nul", false},
      {".NUL", false},
      {"NUL x", false},
      {"", false},
      {"C:\\flags\\a.flg", false},
      // The device namespace and a machine's pipes and mailslots.
      {"\\\\.\\C:", true},
      {"\\\\.\\pipe\\x", true},
      {"//./COM1", true},
      {"\\\\?\\C:\\flags\\a.flg", true},
      {"\\??\\C:\\flags\\a.flg", true},
      {"\\\\server\\pipe\\x", true},
      {"\\\\server\\MailSlot\\x", true},
      {"\\\\server\\pipes\\x", false},
      {"\\\\server\\share\\pipe", false},
      {"\\\\server", false},
  };
  // The superscript digits count as digits of COM and LPT; the code page may spell one.
  const wchar_t superscript_two = 0x00B2;
  char spelt[4] = {};
  BOOL lacking = FALSE;
  if (WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, &superscript_two, 1, spelt, 3, nullptr,
                          &lacking) == 1 &&
      !lacking) {
    cases.push_back({std::string("COM") + spelt, true});
    cases.push_back({std::string("lpt") + spelt + ".flg", true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(win32::NamesDevice(c.path.c_str()), c.device);
  }
}

class Win32OpenFileTest : public ScratchDirTest {
 protected:
  // Opens, and on success closes again; gives the error, 0 when it opened.
  static int32_t OpenError(const std::string& name, OpenMode mode) {
    SystemError error;
    backend::Handle h = backend::OpenFile(Short(name), mode, error);
    if (h == backend::kNoHandle) return error.dos != 0 ? error.dos : -1;
    EXPECT_TRUE(backend::CloseFile(h, error));
    return 0;
  }
};

TEST_F(Win32OpenFileTest, WhatIsNoRegularFileIsRefusedInEveryMode) {
  MakeDir("sub");
  Put("sub\\keep", "k");
  const std::string kNames[] = {"sub",      "sub\\",    "nul",     "NUL.flg",
                                "sub\\con", "Com1.log", "conout$", "\\\\.\\NUL"};
  for (const NamedMode& m : kModes) {
    for (const std::string& name : kNames) {
      SCOPED_TRACE(std::string(m.name) + " " + name);
      EXPECT_EQ(OpenError(name, m.mode), errors::kAccessDenied);
    }
  }
  EXPECT_EQ(Listing(), "sub;");
  EXPECT_EQ(Get("sub\\keep"), "k");
}

// Wine shows the host's files as drive Z:, its device nodes among them.
TEST_F(Win32OpenFileTest, HostDeviceNodeIsRefusedInEveryMode) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("Z:\\dev\\null", &found);
  if (search == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no host device nodes to be seen";
  FindClose(search);
  for (const NamedMode& m : kModes) {
    SCOPED_TRACE(m.name);
    for (const char* name : {"Z:\\dev\\null", "Z:\\dev\\zero"}) {
      EXPECT_NE(OpenError(name, m.mode), 0) << name;
    }
  }
}

TEST_F(Win32OpenFileTest, MissingFileAndMissingDirectoryAreToldApart) {
  struct Case {
    OpenMode mode;
    int32_t missing_file;  // 0: the file is made
  };
  const Case kCases[] = {
      {backend::kOpenRead, errors::kFileNotFound},
      {backend::kOpenAppend, errors::kFileNotFound},
      {backend::kOpenUpdate, errors::kFileNotFound},
      {backend::kOpenRewrite, 0},
      {backend::kOpenCreateNew, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(OpenError("none.flg", c.mode), c.missing_file);
    EXPECT_EQ(Get("none.flg"), c.missing_file == 0 ? "" : "<missing>");
    DeleteFileA("none.flg");
    EXPECT_EQ(OpenError("nodir\\none.flg", c.mode), errors::kPathNotFound);
  }
  EXPECT_EQ(Listing(), "");
}

TEST_F(Win32OpenFileTest, EachModeMeetsAnExistingFileAsItShould) {
  struct Case {
    OpenMode mode;
    int32_t error;
    const char* after;
  };
  const Case kCases[] = {
      {backend::kOpenRead, 0, "abc"},
      {backend::kOpenAppend, 0, "abc"},
      {backend::kOpenUpdate, 0, "abc"},
      {backend::kOpenRewrite, 0, ""},
      {backend::kOpenCreateNew, errors::kAccessDenied, "abc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    Put("a.flg", "abc");
    // Hidden and system files are written like any other.
    ASSERT_TRUE(SetFileAttributesA("a.flg", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(OpenError("a.flg", c.mode), c.error);
    EXPECT_EQ(Get("a.flg"), c.after);
    ASSERT_TRUE(SetFileAttributesA("a.flg", FILE_ATTRIBUTE_NORMAL));
  }
}

TEST_F(Win32OpenFileTest, RewriteDatesTheFileNow) {
  Put("a.flg", "");
  SystemError error;
  backend::Handle h = backend::OpenFile("a.flg", backend::kOpenUpdate, error);
  ASSERT_NE(h, backend::kNoHandle);
  ASSERT_TRUE(backend::SetFileDate(h, PackFileTime(DateParts{2001, 2, 3, 4, 5, 6}), error));
  ASSERT_TRUE(backend::CloseFile(h, error));
  // Even an empty file, which cutting leaves as it was.
  ASSERT_EQ(OpenError("a.flg", backend::kOpenRewrite), 0);
  EXPECT_TRUE(IsToday(UnpackFileTime(FileDate("a.flg"))));
}

TEST_F(Win32OpenFileTest, DeleteFileRemovesFilesOnly) {
  Put("a.flg", "x");
  MakeDir("sub");
  SystemError error;
  EXPECT_TRUE(backend::DeleteFile("a.flg", error));
  EXPECT_FALSE(backend::DeleteFile("sub", error));
  EXPECT_EQ(error.dos, errors::kAccessDenied);
  error = SystemError();
  EXPECT_FALSE(backend::DeleteFile("none.flg", error));
  EXPECT_EQ(error.dos, errors::kFileNotFound);
  EXPECT_EQ(error.system, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Listing(), "sub;");
}

// A device is no entry with a date, though wine's search finds one under its name.
TEST_F(Win32OpenFileTest, DeviceNamesHaveNoFileDate) {
  for (const char* name : {"NUL", "con.flg", "sub\\PRN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileDate(name), kMissingFile);
  }
  Put("a.flg", "");
  EXPECT_NE(FileDate("a.flg"), kMissingFile);
}

TEST_F(Win32OpenFileTest, FlagFileIsHeldOnlyWhereARegularFileCanBe) {
  MakeDir("sub");
  Put("old.flg", "keep");
  Put("job.zip", "archive");
  ASSERT_TRUE(CreateHardLinkA("linked.flg", "job.zip", nullptr));
  const PackedFileTime when = PackFileTime(DateParts{2024, 10, 27, 0, 30, 0});
  struct Case {
    std::string name;
    bool held;
    std::string after;  // what the file holds once dated
  };
  const Case kCases[] = {
      {"new.flg", true, ""},       {"old.flg", true, "keep"}, {"linked.flg", false, ""},
      {"sub", false, ""},          {"NUL", false, ""},        {"sub\\lpt1.flg", false, ""},
      {"nodir\\a.flg", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string listing = Listing();
    FlagHold hold = HoldFlagFile(Short(c.name));
    EXPECT_EQ(hold == FlagHold::kHeld, c.held);
    if (!c.held) {
      EXPECT_EQ(hold, FlagHold::kCannotBeMade);
      EXPECT_EQ(Listing(), listing);
      continue;
    }
    EXPECT_EQ(DateHeldFlag(when), FlagDating::kDated);
    EXPECT_EQ(Get(c.name), c.after);
    EXPECT_EQ(FileDate(Short(c.name)), when);
  }
  EXPECT_EQ(Get("job.zip"), "archive");
  EXPECT_EQ(Listing(), "job.zip;linked.flg;new.flg;old.flg;sub;");
}

}  // namespace
}  // namespace hatchlet
