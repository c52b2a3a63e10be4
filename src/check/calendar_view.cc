// The calendar: weeks in rows from Monday to Sunday, starting with the checked day's week, each
// day from the checked one on marked with the keys of the jobs that a run on it would send, and
// with "!" behind the key of a config at which it would stop; the keys explained below.
#include "check/check.h"
#include "diag/diag.h"

namespace hatchlet {
namespace {

const char kKeys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kKeyCount = sizeof kKeys - 1;
constexpr uint8_t kSharedKey = '+';  // for the configs past the last key
constexpr uint8_t kStopMark = '!';
constexpr uint8_t kFileMark = '?';  // a later day's run decides by the job's file
constexpr int kLabelWidth = 11;
constexpr int kWidestName = 30;

uint8_t KeyOf(int position) {
  return position <= kKeyCount ? static_cast<uint8_t>(kKeys[position - 1]) : kSharedKey;
}

void AppendKey(ShortStr& keys, uint8_t key, bool stops) {
  // The configs past the last key share one, shown once a day (and once more when one stops).
  if (key != kSharedKey || FindText(CharText(kSharedKey), keys) == 0) keys.Append(key);
  if (stops && FindText(CharText(key) + CharText(kStopMark), keys) == 0) keys.Append(kStopMark);
}

ShortStr KeysOn(const SendDays& days, int count, int32_t day) {
  ShortStr keys;
  for (int p = 1; p <= count; ++p) {
    bool stops = days.Stops(p, day);
    if (!days.Sends(p, day) && !stops) continue;
    AppendKey(keys, KeyOf(p), stops);
    if (days.ByFile(p, day)) keys.Append(kFileMark);
  }
  return keys;
}

void Pad(const ShortStr& text, int width) {
  ConsoleWrite(text);
  for (int n = text.Length(); n < width; ++n) ConsoleWrite(" ");
}

ShortStr MonthLabel(const DateParts& d) {
  return ShortStr(MonthShortNames[d.month]) + " " + IntToText(d.year);
}

ShortStr DayNumber(int32_t day) {
  return day < 10 ? ShortStr(" ") + IntToText(day) : IntToText(day);
}

}  // namespace

void DrawCalendar(const SendDays& days, const CheckedJob* jobs, int count, int32_t weeks,
                  const DateParts& checked_day) {
  // Monday of the checked day's week; the days before the checked one are past.
  DateParts start = AddDays(checked_day, -((DayOfWeek(checked_day) + 6) % 7));
  int32_t before = DaysBetween(start, checked_day);
  int width = 1;
  for (int32_t n = 0; n < weeks * 7 - before; ++n) {
    int k = KeysOn(days, count, n).Length();
    if (k > width) width = k;
  }
  const int cell = 4 + width + 1;  // " 24 " or "[24]", the keys, a blank
  bool any_stop = false;
  bool any_file = false;
  Pad("calendar", kLabelWidth);
  for (int d = 1; d <= 7; ++d) {
    ShortStr name = ShortStr(" ") + SubText(DayShortNames[d % 7], 1, 2);
    Pad(name, d < 7 ? cell : 0);
  }
  EndLine();
  ShortStr last_label;
  for (int32_t w = 0; w < weeks; ++w) {
    DateParts monday = AddDays(start, w * 7);
    // A row that holds the 1st of a month is named by that month; the first row, holding none,
    // by the month it lies in.
    DateParts sunday = AddDays(monday, 6);
    ShortStr label = MonthLabel(sunday.day <= 7 ? sunday : monday);
    Pad(label == last_label ? ShortStr() : label, kLabelWidth);
    last_label = label;
    for (int d = 0; d < 7; ++d) {
      DateParts day = AddDays(monday, d);
      int32_t n = w * 7 + d - before;
      bool checked = n == 0;
      ShortStr keys = n >= 0 ? KeysOn(days, count, n) : ShortStr();
      any_stop = any_stop || FindText(CharText(kStopMark), keys) != 0;
      any_file = any_file || FindText(CharText(kFileMark), keys) != 0;
      ShortStr text = ShortStr(checked ? "[" : " ") + DayNumber(day.day) + (checked ? "]" : " ");
      text = text + keys;
      if (d == 6) {
        while (text[text.Length()] == ' ') text.SetLength(text.Length() - 1);
      }
      Pad(text, d < 6 ? cell : 0);
    }
    EndLine();
  }
  EndLine();
  int name_width = 0;
  for (int p = 1; p <= count; ++p) {
    int n = Printable(jobs[p - 1].name).Length();
    if (n > name_width && n <= kWidestName) name_width = n;
  }
  for (int p = 1; p <= count; ++p) {
    const CheckedJob& job = jobs[p - 1];
    ConsoleWrite(ShortStr("  ") + CharText(KeyOf(p)) + "  ");
    Pad(Printable(job.name), name_width);
    ConsoleWrite("  ");
    if (job.days.stops_always) {
      ConsoleWrite("stops every run");
    } else if (!job.days.scheduled) {
      ConsoleWrite("no when line: never due");
    } else {
      DateParts next;
      bool ever = DueOn(job.days.schedule, checked_day) ||
                  NextDueDate(job.days.schedule, checked_day, next);
      ConsoleWrite(Printable(job.when));
      if (!ever) ConsoleWrite(": never due");
    }
    EndLine();
  }
  if (any_stop) Line("  !  a run stops at this config on that day");
  if (any_file)
    Line("  ?  only if the job's file is there (and changed, with sendif changed) then");
  EndLine();
}

}  // namespace hatchlet
