// The config reader over what only the host has: FIFOs, devices, files of /proc that open but
// cannot be read, and names that hold quotes.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "config_reader_support.h"
#include "platform/platform.h"
#include "test_text.h"

namespace hatchlet {
namespace {

using HostConfigReaderTest = ConfigFilesTest;

// Puts a FIFO, a device, an unreadable /proc file and quoted names before the config reader, and
// checks what it reports and lists. Each test writes its files into the fixture's own directory,
// parses with a RecordingReader and compares whole event lists, so an extra hook call fails too.
// Nothing writes to the FIFO, so a plain blocking open for reading would hang, and /dev/zero has
// no end to read to.
TEST_F(HostConfigReaderTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  Put("main.cfg", Lines({"include pipe", "include /dev/zero", "after 3"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("main.cfg", 1, "Unable to open file pipe"),
                               Warned("main.cfg", 2, "Unable to open file /dev/zero"),
                               Handled("main.cfg", 3, "AFTER 3"),
                           }));
}

TEST_F(HostConfigReaderTest, UnreadableFile) {
  {
    RecordingReader reader;
    // Parsed directly, the failure is the result alone: no warning and no error counted, yet the
    // name is listed. Included, it becomes a warning that counts one error, and the outer result
    // stays ParseOk.
    EXPECT_EQ(reader.Parse("/proc/self/mem"), ParseCannotRead);
    EXPECT_TRUE(IoOk());
    EXPECT_TRUE(reader.events.empty());
    EXPECT_EQ(reader.ErrorCount(), 0);
    EXPECT_EQ(reader.IncludeNames(), std::vector<std::string>{"/PROC/SELF/MEM"});
  }
  // Nested, the failure stays with the included file and the including one reads on.
  Put("main.cfg", Lines({"include /proc/self/mem", "after 2"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("main.cfg", 1, "Unable to read file /proc/self/mem"),
                               Handled("main.cfg", 2, "AFTER 2"),
                           }));
  EXPECT_EQ(reader.ErrorCount(), 1);
}

TEST_F(HostConfigReaderTest, QuotedOperandNamesAFileWithTheQuotes) {
  Put("sub.cfg", Lines({"plain 1"}));
  // Quotes are ordinary bytes in a host file name, so both files exist side by side.
  Put("\"sub.cfg\"", Lines({"quoted 1"}));
  Put("main.cfg", Lines({"include \"sub.cfg\"", "include \"no such.cfg\""}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Handled("\"sub.cfg\"", 1, "QUOTED 1"),
                               Warned("main.cfg", 2, "Unable to open file \"no such.cfg\""),
                           }));
  EXPECT_EQ(reader.parsed_names,
            (std::vector<std::string>{"main.cfg", "\"sub.cfg\"", "\"no such.cfg\""}));
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("\"sub.cfg\""),
                                      Listed("\"no such.cfg\"")}));
}

}  // namespace
}  // namespace hatchlet
