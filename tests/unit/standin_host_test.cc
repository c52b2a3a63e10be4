// The host side of both stand-ins: DOS-style names on the host, directory searches, the
// sharing rule and the locks of byte ranges between processes, what becomes of symlinks, FIFOs
// and devices, and file dates in local time.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "standin_support.h"
#include "standins/host/error_numbers.h"
#include "standins/host/host_clock.h"
#include "standins/host/host_files.h"
#include "standins/host/host_paths.h"

namespace standin {
namespace {

using standin_test::Dos;

// Canonical and Host turn a failure into text, "error " and its number, so that a table row can
// expect a name or an error in the same string. OpenElsewhere gives the view of a second process,
// which the sharing rule needs.
class HostLayerTest : public standin_test::StandinTest {
 protected:
  static std::string Canonical(const std::string& name) {
    char out[kMaxName];
    uint32_t error = CanonicalName(name.c_str(), out, sizeof out);
    return error == kNoError ? std::string(out) : "error " + std::to_string(error);
  }

  // Unlike Canonical, which stays with drive letters and backslashes, this gives the path on the
  // host that the name leads to.
  static std::string Host(const std::string& name) {
    char out[kMaxName];
    uint32_t error = ResolveName(name.c_str(), out, sizeof out);
    return error == kNoError ? std::string(out) : "error " + std::to_string(error);
  }

  // What another process gets when it opens the file so.
  static uint32_t OpenElsewhere(const std::string& name, const OpenRequest& request) {
    // The child's opening ends with the child, so once waitpid returns it can't disturb later
    // steps of the test.
    pid_t pid = fork();
    if (pid == 0) {
      int fd = -1;
      Opened opened;
      // The error number travels as the exit status, which holds 8 bits, so it must stay below
      // 256. _exit skips the exit handlers and the flushing of buffers that the child has copied
      // from the test program.
      _exit(static_cast<int>(OpenFile(name.c_str(), request, fd, opened)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 255 stands for a child that did not end by itself, for example one killed by a signal.
    return WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status)) : 255;
  }
};

// In "z:/a/./b/../c/" the "." drops out, ".." takes b away and the last slash goes, which leaves
// Z:\a\c. A ".." at the root stays at the root. A name with the drive but no backslash after it is
// taken against the current directory, as is an empty name.
TEST_F(HostLayerTest, NamesBecomeAbsoluteOnDriveZ) {
  std::string cwd = Dos(dir_);
  struct Row {
    const char* name;
    std::string canonical;
  } rows[] = {
      {"Z:\\Dir\\File.Txt", "Z:\\Dir\\File.Txt"},
      {"z:/a/./b/../c/", "Z:\\a\\c"},
      {"\\", "Z:\\"},
      {"Z:\\..\\..\\x", "Z:\\x"},
      {"sub\\name", cwd + "\\sub\\name"},
      {"Z:name", cwd + "\\name"},
      {"", cwd},
      {"C:\\name", "error " + std::to_string(kInvalidDrive)},
  };
  for (const Row& row : rows) EXPECT_EQ(Canonical(row.name), row.canonical) << row.name;
}

TEST_F(HostLayerTest, ComponentsFindTheirEntriesInAnyLetterCase) {
  std::filesystem::create_directories(dir_ + "/Mixed/Sub");
  Put("Mixed/Sub/file.TXT", "");
  // The twins differ in letter case alone, so this test needs a host file system that tells cases
  // apart.
  Put("Mixed/twin", "");
  Put("Mixed/TWIN", "");
  std::string d = Dos(dir_);
  EXPECT_EQ(Host(d + "\\MIXED\\sub\\FILE.txt"), dir_ + "/Mixed/Sub/file.TXT");
  // Missing components stay as written, so that a new file gets the name it was given.
  EXPECT_EQ(Host(d + "\\mixed\\New\\Name.Cfg"), dir_ + "/Mixed/New/Name.Cfg");
  // An entry in the very case asked for wins over its twins.
  EXPECT_EQ(Host(d + "\\Mixed\\TWIN"), dir_ + "/Mixed/TWIN");
  // Both twins are asked for, since a lookup that took the first match in any case would get one
  // of them right by chance.
  EXPECT_EQ(Host(d + "\\Mixed\\twin"), dir_ + "/Mixed/twin");
  EXPECT_EQ(Host("Z:\\"), "/");
}

// "*.*" also matches a name without a dot, as DOS users expect. "?" takes exactly one character,
// so "a?c" refuses "ac", and a pattern must use up the whole name: "a*b" fails on "aXbY" because
// of the Y left over.
TEST(NameMatchesTest, WildcardsAndLetterCase) {
  struct Row {
    const char* pattern;
    const char* name;
    bool matches;
  } rows[] = {
      {"*.cfg", "A.CFG", true}, {"a?c", "ABC", true},     {"a?c", "ac", false},
      {"*.*", "noext", true},   {"a*b*c", "aXbYc", true}, {"a*b", "aXbY", false},
      {"name", "NAME", true},   {"name", "names", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NameMatches(row.pattern, row.name), row.matches) << row.pattern << " " << row.name;
  }
}

TEST_F(HostLayerTest, SearchesHonourTheAttributeMask) {
  std::filesystem::create_directory(dir_ + "/dir");
  Put(".hidden", "");
  Put("plain.txt", "12345");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "plain.txt", times, 0), 0);
  std::string d = Dos(dir_) + "\\";
  FoundEntry found{};
  // The pattern is in upper case, yet the entry comes back with the name it has on disk.
  ASSERT_EQ(FindFirst((d + "PLAIN.TXT").c_str(), 0, 0, found), kNoError);
  EXPECT_STREQ(found.name, "plain.txt");
  EXPECT_EQ(found.size, 5u);
  EXPECT_EQ(found.modified, 1000000000);
  EXPECT_EQ(found.attributes, kAttrArchive);
  // With a mask of 0 the directory is left out, and the search ends as if nothing had matched; the
  // next line admits it through the mask.
  EXPECT_EQ(FindFirst((d + "dir").c_str(), 0, 0, found), kNoMoreFiles);
  EXPECT_EQ(FindFirst((d + "dir").c_str(), kAttrDirectory, 0, found), kNoError);
  // A leading dot makes an entry hidden. Admitting directories does not admit it, only its own
  // attribute does.
  EXPECT_EQ(FindFirst((d + ".hidden").c_str(), kAttrDirectory, 0, found), kNoMoreFiles);
  EXPECT_EQ(FindFirst((d + ".hidden").c_str(), kAttrHidden, 0, found), kNoError);
  // All three entries match "*" here, so the fourth argument's result depends on the third: it
  // demands the directory attribute and passes over the two files.
  EXPECT_EQ(FindFirst((d + "*").c_str(), 0x3F, kAttrDirectory, found), kNoError);
  EXPECT_STREQ(found.name, "dir");
  EXPECT_EQ(FindFirst((d + "*.none").c_str(), 0x3F, 0, found), kNoMoreFiles);
  // A missing directory in the pattern is told apart from a directory in which nothing matches.
  EXPECT_EQ(FindFirst((d + "nodir\\x").c_str(), 0x3F, 0, found), kPathNotFound);
}

TEST_F(HostLayerTest, OpenTellsMissingFilesFromMissingPathsAndRefusesDirectories) {
  std::filesystem::create_directory(dir_ + "/dir");
  std::string d = Dos(dir_) + "\\";
  int fd = -1;
  Opened opened;
  OpenRequest read;
  EXPECT_EQ(OpenFile((d + "none").c_str(), read, fd, opened), kFileNotFound);
  EXPECT_EQ(OpenFile((d + "nodir\\none").c_str(), read, fd, opened), kPathNotFound);
  EXPECT_EQ(OpenFile((d + "dir").c_str(), read, fd, opened), kAccessDenied);
  // A wildcard is an error in the name itself, not a file that was not found.
  EXPECT_EQ(OpenFile((d + "a*").c_str(), read, fd, opened), kInvalidName);
}

TEST_F(HostLayerTest, AFileHeldForOneProcessAloneIsDeniedToOthersUntilClosed) {
  Put("held", "contents");
  std::string name = Dos(dir_ + "/held");
  OpenRequest alone;
  alone.access = Access::kReadWrite;
  // This process keeps the file to itself until CloseFile below; the refusals in between all come
  // from this one opening.
  alone.share = Share::kDenyAll;
  int fd = -1;
  Opened opened;
  ASSERT_EQ(OpenFile(name.c_str(), alone, fd, opened), kNoError);
  OpenRequest replace;
  replace.access = Access::kWrite;
  replace.if_exists = IfExists::kReplace;
  EXPECT_EQ(OpenElsewhere(name, OpenRequest()), kSharingViolation);
  EXPECT_EQ(OpenElsewhere(name, replace), kSharingViolation);
  // A refused open cuts nothing.
  EXPECT_EQ(Get("held"), "contents");
  // The deletion is tried in a child, since the rule under test is about what other processes may
  // do while this one holds the file.
  pid_t pid = fork();
  if (pid == 0) _exit(static_cast<int>(DeleteFile(name.c_str())));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kSharingViolation));
  ASSERT_EQ(CloseFile(fd), kNoError);
  // The second process can now claim the file for itself alone. Its claim goes when it exits, so
  // the deletion that follows succeeds.
  EXPECT_EQ(OpenElsewhere(name, alone), kNoError);
  EXPECT_EQ(DeleteFile(name.c_str()), kNoError);
  EXPECT_EQ(Get("held"), "<missing>");
}

TEST_F(HostLayerTest, ReplacingDatesTheFileNow) {
  Put("old", "");
  // The file is empty, dated back to 2001, and nothing is written to it after the opening, so a
  // fresh date can only come from the replacing itself.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "old", times, 0), 0);
  OpenRequest replace;
  replace.access = Access::kWrite;
  replace.if_exists = IfExists::kReplace;
  int fd = -1;
  Opened opened;
  ASSERT_EQ(OpenFile(Dos(dir_ + "/old").c_str(), replace, fd, opened), kNoError);
  EXPECT_EQ(opened, Opened::kReplaced);
  CloseFile(fd);
  struct stat st {};
  ASSERT_EQ(stat("old", &st), 0);
  // The minute of slack allows for a slow run and is still far from the old date.
  EXPECT_GT(st.st_mtime, time(nullptr) - 60);
}

// Fields not named here, such as the sharing mode, keep the defaults of OpenRequest.
OpenRequest Request(Access access, IfExists if_exists, IfMissing if_missing) {
  OpenRequest request;
  request.access = access;
  request.if_exists = if_exists;
  request.if_missing = if_missing;
  return request;
}

TEST_F(HostLayerTest, FifosAndDevicesOpenWithoutWaitingAndAsTheyAre) {
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  Put("file", "x");
  std::string d = Dos(dir_) + "\\";
  const OpenRequest read = Request(Access::kRead, IfExists::kOpen, IfMissing::kFail);
  // This request would replace an existing file and create a missing one. On a FIFO or a device it
  // must do neither, which the kExisted check in the loop confirms.
  const OpenRequest create = Request(Access::kReadWrite, IfExists::kReplace, IfMissing::kCreate);
  const OpenRequest write = Request(Access::kWrite, IfExists::kOpen, IfMissing::kFail);
  struct Row {
    std::string name;
    OpenRequest request;
    uint32_t error;
    HandleKind kind;
    bool null_device;
  } rows[] = {
      {d + "fifo", read, kNoError, HandleKind::kPipe, false},
      {d + "fifo", create, kNoError, HandleKind::kPipe, false},
      {d + "fifo", write, kAccessDenied, HandleKind::kPipe, false},  // nobody reads it
      {"Z:\\dev\\zero", read, kNoError, HandleKind::kDevice, false},
      {"Z:\\dev\\null", create, kNoError, HandleKind::kDevice, true},
      {d + "file", read, kNoError, HandleKind::kDiskFile, false},
  };
  alarm(20);  // an open that waits on the FIFO ends the test run here
  for (const Row& row : rows) {
    int fd = -1;
    // Starts with a value that no row expects, so that kExisted must have been set by OpenFile.
    Opened opened = Opened::kCreated;
    ASSERT_EQ(OpenFile(row.name.c_str(), row.request, fd, opened), row.error) << row.name;
    // A refused row leaves no handle to ask about, so its kind and null_device are not compared.
    if (row.error != kNoError) continue;
    EXPECT_EQ(opened, Opened::kExisted) << row.name;  // never replaced
    HandleInfo info{};
    ASSERT_EQ(QueryHandleKind(fd, info), kNoError);
    EXPECT_EQ(info.kind, row.kind) << row.name;
    EXPECT_EQ(info.null_device, row.null_device) << row.name;
    CloseFile(fd);
  }
  alarm(0);
  struct stat st {};
  // The name must still be a FIFO; a replacing open that put a plain file there would show here.
  EXPECT_TRUE(stat("fifo", &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST_F(HostLayerTest, WritersRefuseSymlinksAndReadersFollowThem) {
  Put("target", "contents");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  // The old date makes even a cut or a write that leaves the contents alike visible in the check
  // of st_mtime below.
  ASSERT_EQ(utimensat(AT_FDCWD, "target", times, 0), 0);
  ASSERT_EQ(symlink("target", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  std::string d = Dos(dir_) + "\\";
  // What counts is whether the request could change something: a plain read follows the link,
  // while write access, replacing or creating is refused. A dangling link gives kFileNotFound to
  // the reader, since its target is missing, but kAccessDenied to the writers.
  struct Row {
    const char* name;
    OpenRequest request;
    uint32_t error;
  } rows[] = {
      {"link", Request(Access::kRead, IfExists::kOpen, IfMissing::kFail), kNoError},
      {"link", Request(Access::kWrite, IfExists::kOpen, IfMissing::kFail), kAccessDenied},
      {"link", Request(Access::kReadWrite, IfExists::kOpen, IfMissing::kFail), kAccessDenied},
      {"link", Request(Access::kWrite, IfExists::kReplace, IfMissing::kCreate), kAccessDenied},
      // Read access that would cut the file writes all the same.
      {"link", Request(Access::kRead, IfExists::kReplace, IfMissing::kFail), kAccessDenied},
      {"dangling", Request(Access::kWrite, IfExists::kReplace, IfMissing::kCreate), kAccessDenied},
      {"dangling", Request(Access::kWrite, IfExists::kFail, IfMissing::kCreate), kAccessDenied},
      {"dangling", Request(Access::kRead, IfExists::kOpen, IfMissing::kFail), kFileNotFound},
  };
  for (const Row& row : rows) {
    int fd = -1;
    Opened opened;
    EXPECT_EQ(OpenFile((d + row.name).c_str(), row.request, fd, opened), row.error) << row.name;
    // fd is still -1 after a refused open, so only the openings that succeeded are closed.
    if (fd >= 0) CloseFile(fd);
  }
  EXPECT_EQ(Get("target"), "contents");
  struct stat st {};
  ASSERT_EQ(stat("target", &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  // An open that created through the dangling link would have made this file.
  EXPECT_FALSE(Exists("nowhere"));
  // Deleting a link removes the link.
  EXPECT_EQ(DeleteFile((d + "link").c_str()), kNoError);
  // lstat looks at the link itself, so -1 means that the link is gone, whatever became of its
  // target.
  EXPECT_EQ(lstat("link", &st), -1);
  EXPECT_EQ(Get("target"), "contents");
}

TEST_F(HostLayerTest, FileTimesAreSetFromLocalTimes) {
  Put("file", "");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "file", times, 0), 0);
  int fd = open("file", O_RDWR);
  ASSERT_GE(fd, 0);
  // Winter and summer, so that a wrong daylight-saving rule shows in one of them.
  for (LocalTime written :
       {LocalTime{2023, 1, 15, 0, 10, 20, 30, 0}, LocalTime{2023, 7, 15, 0, 23, 59, 58, 0}}) {
    // The null pointer stands for the access time and leaves it alone. The written time is turned
    // into host time here and back by LocalTimeOf below, so 10:20:30 in January must come back as
    // 10:20:30.
    ASSERT_EQ(SetFileTimes(fd, nullptr, &written), kNoError);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    LocalTime back = LocalTimeOf(st.st_mtime);
    EXPECT_EQ(back.month, written.month);
    EXPECT_EQ(back.day, written.day);
    EXPECT_EQ(back.hour, written.hour);
    EXPECT_EQ(back.minute, written.minute);
    EXPECT_EQ(back.second, written.second);
    EXPECT_EQ(st.st_atime, 1000000000);  // no access time asked for, none set
  }
  close(fd);
}

// Another process that opens the file as asked and locks a range of it, or none when `length`
// is 0; it keeps both until killed, and its start waits until it has them.
pid_t LockElsewhere(const char* name, Access access, uint64_t length, bool shared) {
  // The pipe carries one byte from the child: 'y' once it holds the file and any lock, 'n' if
  // either failed. The parent's read blocks until then, so the caller can't run ahead of the lock.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    OpenRequest request;
    request.access = access;
    int fd = -1;
    Opened opened;
    bool ok = OpenFile(name, request, fd, opened) == kNoError &&
              (length == 0 || LockRange(fd, 0, length, shared) == kNoError);
    char held = ok ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    // Keeps the descriptor open, and with it the lock, until End kills the process.
    pause();
    _exit(0);
  }
  char held = 0;
  bool ok = read(ready[0], &held, 1) == 1 && held == 'y';
  close(ready[0]);
  close(ready[1]);
  return ok ? pid : -1;
}

// The pid must be that of a real child: with the -1 that LockElsewhere gives on failure, kill
// would signal every process it may, so callers assert a positive pid first. Waiting makes sure
// that the process and its locks are gone before the test goes on.
void End(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST_F(HostLayerTest, RangeLocksKeepOthersLocksOutAndGoWithTheirProcess) {
  Put("file", "");
  OpenRequest write;
  write.access = Access::kWrite;
  int fd = -1;
  Opened opened;
  ASSERT_EQ(OpenFile("file", write, fd, opened), kNoError);
  struct Case {
    const char* name;
    bool shared_elsewhere;
    bool shared_here;
    uint32_t result;
  };
  const Case kCases[] = {
      {"exclusive against exclusive", false, false, kLockViolation},
      {"shared against exclusive", false, true, kLockViolation},
      {"exclusive against shared", true, false, kLockViolation},
      {"shared against shared", true, true, kNoError},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The access follows the kind of lock, for a shared lock needs a file open for reading and an
    // exclusive one a file open for writing. The other process locks bytes 0 to 99.
    pid_t other = LockElsewhere("file", c.shared_elsewhere ? Access::kRead : Access::kWrite, 100,
                                c.shared_elsewhere);
    ASSERT_GT(other, 0);
    OpenRequest here;
    here.access = c.shared_here ? Access::kRead : Access::kWrite;
    int mine = -1;
    // The sharing mode is apart from the locked bytes: the file opens all the same.
    ASSERT_EQ(OpenFile("file", here, mine, opened), kNoError);
    // Byte 0 lies in the other's range, so the result depends on the two kinds of lock; byte 100
    // is the first one beyond it and is free in each case.
    EXPECT_EQ(LockRange(mine, 0, 1, c.shared_here), c.result);
    EXPECT_EQ(LockRange(mine, 100, 1, c.shared_here), kNoError);  // past the other's range
    // Bytes 0 to 100 cover both locks tried above, so the next LockRange starts with none of its
    // own.
    UnlockRange(mine, 0, 101);
    End(other);
    // The same lock that was refused in the first three cases is granted now, as the other process
    // took its lock with it.
    EXPECT_EQ(LockRange(mine, 0, 1, c.shared_here), kNoError);
    close(mine);
  }
  // No other process is left to conflict with. The refusal comes from fd, which was opened for
  // writing only.
  EXPECT_EQ(LockRange(fd, 0, 1, /*shared=*/true), kAccessDenied);  // a shared lock reads
  close(fd);
}

// Neither system deletes a file that another process has open; the stand-in tells so when a
// range of it is locked elsewhere.
TEST_F(HostLayerTest, FileWithARangeLockedElsewhereIsNotDeleted) {
  Put("file", "");
  // A length of 0 takes no lock: this process merely has the file open.
  pid_t opened_only = LockElsewhere("file", Access::kWrite, 0, false);
  ASSERT_GT(opened_only, 0);
  pid_t locked = LockElsewhere("file", Access::kWrite, 1, false);
  ASSERT_GT(locked, 0);
  EXPECT_EQ(DeleteFile("file"), kSharingViolation);
  End(locked);
  // The first process still has the file open, so this success shows that the refusal above came
  // from the locked byte and not from the open file.
  EXPECT_EQ(DeleteFile("file"), kNoError);
  End(opened_only);
}

}  // namespace
}  // namespace standin
