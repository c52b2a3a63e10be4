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

// However long its text, a line keeps its line end, and a line with an empty line after it keeps
// both: the text gives way, so that lines never run together in a log.
TEST(ConsoleTest, LongLinesKeepTheirLineEnds) {
  const std::string x255(255, 'x');
  struct Row {
    const char* name;
    std::string text;
    int line_ends;  // 0: ConsoleWriteLine, else ConsoleWriteLines with that many
    std::string shown;
  };
  const Row rows[] = {
      {"empty", "", 0, "\r\n"},
      {"253 bytes", x255.substr(0, 253), 0, x255.substr(0, 253) + "\r\n"},
      {"254 bytes", x255.substr(0, 254), 0, x255.substr(0, 253) + "\r\n"},
      {"255 bytes", x255, 0, x255.substr(0, 253) + "\r\n"},
      {"with its empty line", x255.substr(0, 252), 2, x255.substr(0, 251) + "\r\n\r\n"},
      {"line ends of its own", x255.substr(0, 250) + "\r\n", 0, x255.substr(0, 250) + "\r\n\r\n"},
      {"line ends of its own, cut", x255.substr(0, 253) + "\r\n", 0,
       x255.substr(0, 251) + "\r\n\r\n"},
      {"a CR alone is text", x255.substr(0, 252) + "\r", 0, x255.substr(0, 252) + "\r\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ConsoleCapture capture;
    ShortStr text(r.text.data(), r.text.size());
    if (r.line_ends == 0) {
      ConsoleWriteLine(text);
    } else {
      ConsoleWriteLines(text, r.line_ends);
    }
    EXPECT_EQ(capture.Finish(), r.shown);
  }
}

TEST(ConsoleTest, WarningPrefixCountsAgainstTheLine) {
  ConsoleCapture capture;
  Warning(ShortStr(std::string(244, 'w').c_str()));
  Warning(ShortStr(std::string(246, 'w').c_str()));
  EXPECT_EQ(capture.Finish(), "Warning: " + std::string(244, 'w') + "\r\n" +
                                  "Warning: " + std::string(244, 'w') + "\r\n");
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
