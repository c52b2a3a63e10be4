/*
 * Checks how exit codes map to a class prefix and message, and how a memory meter counts heap use
 * between Start and its first reading. The meter tests allocate through one helper and compare the
 * reading with the block's counted size, which can exceed the size requested.
 */
#include <gtest/gtest.h>

#include <string>

#include "diag/diag.h"
#include "platform/platform.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// Keeps the compiler from eliding a new/delete pair that the test means to count.
uint8_t* Allocated(size_t n) {
  uint8_t* p = new uint8_t[n];
  // The empty asm emits no instructions, but taking the pointer as input and clobbering memory
  // makes the compiler assume the block is used.
  asm volatile("" : : "g"(p) : "memory");
  return p;
}

TEST(ExitReportTest, ClassLinePartsFollowTheCode) {
  struct Row {
    int32_t code;
    const char* prefix;
    const char* message;
  };
  // Rows sit on both sides of range edges, such as 18 and 19 or 162 and 163. Code 9 shows that a
  // code can have a class prefix and still get the fallback message.
  const Row rows[] = {
      {0, "FUCKING USER'S ERROR: ", "Unknown Error"},
      {1, "DOS ERROR: ", "Invalid function number."},
      {2, "DOS ERROR: ", "File not found"},
      {9, "DOS ERROR: ", "Unknown Error"},
      {18, "DOS ERROR: ", "No more files"},
      {19, "FUCKING USER'S ERROR: ", "Unknown Error"},
      {99, "FUCKING USER'S ERROR: ", "Unknown Error"},
      {100, "I/O ERROR: ", "Disk read error"},
      {106, "I/O ERROR: ", "Invalid numeric format"},
      {107, "FUCKING USER'S ERROR: ", "Unknown Error"},
      {150, "CRITICAL ERROR: ", "Disk is write-protected"},
      {162, "CRITICAL ERROR: ", "Hardware failure"},
      {163, "FUCKING USER'S ERROR: ", "Unknown Error"},
      {199, "FUCKING USER'S ERROR: ", "Unknown Error"},
      {200, "CRITICAL ERROR: ", "Division by zero"},
      {202, "CRITICAL ERROR: ", "Stack overflow error"},
      {203, "CRITICAL ERROR: ", "Heap overflow error"},
      {216, "CRITICAL ERROR: ", "General Protection fault"},
      {217, "FUCKING USER'S ERROR: ", "Unknown Error"},
      {-1, "FUCKING USER'S ERROR: ", "Unknown Error"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Str(ErrorClassPrefix(r.code)), r.prefix) << r.code;
    EXPECT_EQ(Str(ErrorMessage(r.code)), r.message) << r.code;
  }
}

TEST(MemoryMeterTest, ReadingIsFixedByItsFirstCall) {
  MemoryMeter meter;
  meter.Start();
  auto* block = Allocated(5);
  EXPECT_EQ(meter.Reading(), 12);
  delete[] block;
  // The block is gone by now, so a fresh measurement would give 0; 12 shows the first result was
  // kept.
  EXPECT_EQ(meter.Reading(), 12);
  EXPECT_TRUE(meter.stopped);
}

TEST(MemoryMeterTest, CountsEachBlockByTheBlockRule) {
  struct Row {
    size_t request;
    int32_t counted;
  };
  // Counted sizes are the smallest 8k + 4 that holds the request: 5 goes to 12, 13 to 20, and 8192
  // to 8196.
  const Row rows[] = {{1, 4}, {4, 4}, {5, 12}, {12, 12}, {13, 20}, {8192, 8196}};
  for (const Row& r : rows) {
    // Each row needs its own meter, because a reading stays fixed once taken.
    MemoryMeter meter;
    meter.Start();
    auto* block = Allocated(r.request);
    EXPECT_EQ(meter.Reading(), r.counted) << r.request;
    delete[] block;
  }
}

TEST(MemoryMeterTest, FreedBlocksReadZeroAndOverFreeingReadsNegative) {
  MemoryMeter meter;
  meter.Start();
  delete[] Allocated(100);
  EXPECT_EQ(Str(meter.ReadingText()), "0");

  auto* held = Allocated(1020);  // counted as 1020
  MemoryMeter later;
  // Starts while the block is live, so freeing it takes the count 1020 below this meter's starting
  // point.
  later.Start();
  delete[] held;
  EXPECT_EQ(Str(later.ReadingText()), "-1,020");
}

TEST(MemoryMeterTest, ReadingTextGroupsDigits) {
  MemoryMeter meter;
  // Marked as stopped so that the text comes from the values assigned below, not from a
  // measurement.
  meter.stopped = true;
  const std::pair<int32_t, const char*> rows[] = {
      {1234567, "1,234,567"}, {-1024, "-1,024"}, {-999, "-999"}, {999, "999"}, {0, "0"}};
  for (const auto& [reading, text] : rows) {
    meter.reading = reading;
    EXPECT_EQ(Str(meter.ReadingText()), text);
  }
}

}  // namespace
}  // namespace hatchlet
