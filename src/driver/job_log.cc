// The run's log lines: their text, in one piece, handed to the platform's one write.
#include "driver/job_log.h"

#include "diag/diag.h"

namespace hatchlet {
namespace {

// Long enough for a stamp, a config's path, the longest result and its details whole.
constexpr int kMostLine = 4 * ShortStr::kCapacity + 32;

class LineBytes {
 public:
  void Add(const ShortStr& text) {
    for (int i = 1; i <= text.Length() && length_ < kMostLine; ++i) {
      bytes_[length_++] = static_cast<uint8_t>(text[i]);
    }
  }
  const uint8_t* bytes() const { return bytes_; }
  int length() const { return length_; }

 private:
  uint8_t bytes_[kMostLine];
  int length_ = 0;
};

ShortStr TwoDigits(int32_t n) { return ShortStr(n < 10 ? "0" : "") + IntToText(n); }

// One warning in a run, however many lines its log refuses.
bool warned = false;

}  // namespace

void JobLog::Write(const ShortStr& result, const ShortStr& detail) const {
  if (options_.log.Empty()) return;
  ClockMoment now = ReadMoment();
  const DateParts& d = now.local;
  LineBytes line;
  line.Add(IntToText(d.year) + "-" + TwoDigits(d.month) + "-" + TwoDigits(d.day) + " " +
           TwoDigits(d.hour) + ":" + TwoDigits(d.minute) + ":" + TwoDigits(d.second) + " ");
  line.Add(config_);
  line.Add(" ");
  line.Add(result);
  line.Add(detail);
  line.Add("\r\n");
  if (!AppendLogLine(options_.log, line.bytes(), line.length()) && !warned) {
    warned = true;
    Warning(ShortStr("Unable to write log ") + options_.log);
  }
}

ShortStr ProcessorEndText(const ProcessorEnd& end, int32_t timeout_minutes) {
  if (end.timed_out) {
    return ShortStr(" (stopped after ") + IntToText(timeout_minutes) + " minutes)";
  }
  if (!end.signal.Empty()) return ShortStr(" (signal ") + end.signal + ")";
  return ShortStr(" (exit code ") + IntToText(end.exit_code) + ")";
}

ShortStr TookText(const ClockTime& start, const ClockTime& end) {
  constexpr int32_t kDay = 24 * 60 * 60 * 100;
  int32_t from = ((start.hour * 60 + start.minute) * 60 + start.second) * 100 + start.hundredths;
  int32_t to = ((end.hour * 60 + end.minute) * 60 + end.second) * 100 + end.hundredths;
  int32_t tenths = ((to - from + kDay) % kDay) / 10;  // across midnight too
  return ShortStr(" in ") + IntToText(tenths / 10) + "." + IntToText(tenths % 10) + " s";
}

}  // namespace hatchlet
