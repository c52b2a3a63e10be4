// Console lines as they reach standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// Captures what the console operations write to standard output.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    EXPECT_EQ(pipe(fds_), 0);
    saved_ = dup(STDOUT_FILENO);
    dup2(fds_[1], STDOUT_FILENO);
  }
  std::string Finish() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(fds_[1]);
    std::string out;
    char buf[1024];
    ssize_t n;
    while ((n = read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds_[0]);
    return out;
  }

 private:
  int fds_[2];
  int saved_;
};

TEST(ConsoleTest, LongLinesLoseTheirLineEnd) {
  struct Row {
    int length;
    const char* ending;
  };
  const Row rows[] = {{0, "\r\n"}, {253, "\r\n"}, {254, "\r"}, {255, ""}};
  for (const Row& r : rows) {
    ConsoleCapture capture;
    ConsoleWriteLine(ShortStr(std::string(static_cast<size_t>(r.length), 'x').c_str()));
    EXPECT_EQ(capture.Finish(), std::string(static_cast<size_t>(r.length), 'x') + r.ending)
        << r.length;
  }
}

TEST(ConsoleTest, WarningPrefixCountsAgainstTheLine) {
  ConsoleCapture capture;
  Warning(ShortStr(std::string(244, 'w').c_str()));
  Warning(ShortStr(std::string(245, 'w').c_str()));
  EXPECT_EQ(capture.Finish(), "Warning: " + std::string(244, 'w') + "\r\n" +
                                  "Warning: " + std::string(245, 'w') + "\r");
}

TEST(ConsoleTest, OutputIgnoresAPendingFileError) {
  TextFile never_opened;
  ClearIoError();
  never_opened.Close();  // sets the pending error
  ASSERT_FALSE(IoOk());
  ConsoleCapture capture;
  ConsoleWriteLine("still shown");
  EXPECT_EQ(capture.Finish(), "still shown\r\n");
  ClearIoError();
}

}  // namespace
}  // namespace hatchlet
