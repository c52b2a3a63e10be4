// The calendar: weeks in rows from Monday to Sunday, starting with the checked day's week, each
// day marked with the keys of the jobs due on it and the keys explained below.
#include "check/check.h"
#include "diag/diag.h"

namespace hatchlet {
namespace {

constexpr int kMaxJobs = 255;
const char kKeys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kKeyCount = sizeof kKeys - 1;
constexpr uint8_t kSharedKey = '+';  // for the configs past the last key
constexpr int kLabelWidth = 11;
constexpr int kWidestName = 30;

struct CalendarJob {
  bool scheduled = false;  // false: no when line
  Schedule schedule;
  ShortStr when;  // as written
};

CalendarJob jobs[kMaxJobs + 1];  // by config position
int job_count = 0;

uint8_t KeyOf(int position) {
  return position <= kKeyCount ? static_cast<uint8_t>(kKeys[position - 1]) : kSharedKey;
}

ShortStr KeysDueOn(const CalendarDate& date) {
  ShortStr keys;
  for (int p = 1; p <= job_count; ++p) {
    if (!jobs[p].scheduled || !DueOn(jobs[p].schedule, date)) continue;
    if (KeyOf(p) == kSharedKey && FindText(CharText(kSharedKey), keys) != 0) continue;
    keys.Append(KeyOf(p));
  }
  return keys;
}

void Pad(const ShortStr& text, int width) {
  ConsoleWrite(text);
  for (int n = text.Length(); n < width; ++n) ConsoleWrite(" ");
}

ShortStr MonthLabel(const CalendarDate& d) {
  return ShortStr(MonthShortNames[d.month]) + " " + IntToText(d.year);
}

ShortStr DayNumber(int32_t day) {
  return day < 10 ? ShortStr(" ") + IntToText(day) : IntToText(day);
}

}  // namespace

void NoteCalendarJob(int position, const Schedule* schedule) {
  if (position < 1 || position > kMaxJobs) return;
  jobs[position].scheduled = schedule != nullptr;
  if (schedule != nullptr) jobs[position].schedule = *schedule;
  jobs[position].when = WhenText();
  if (position > job_count) job_count = position;
}

void DrawCalendar(int32_t weeks) {
  // Monday of the checked day's week.
  CalendarDate start = AddDays(CheckedDate, -((DayOfWeek(CheckedDate) + 6) % 7));
  int width = 1;
  for (int32_t n = 0; n < weeks * 7; ++n) {
    int k = KeysDueOn(AddDays(start, n)).Length();
    if (k > width) width = k;
  }
  const int cell = 4 + width + 1;  // " 24 " or "[24]", the keys, a blank
  Pad("calendar", kLabelWidth);
  for (int d = 1; d <= 7; ++d) {
    ShortStr name = ShortStr(" ") + SubText(DayShortNames[d % 7], 1, 2);
    Pad(name, d < 7 ? cell : 0);
  }
  EndLine();
  ShortStr last_label;
  for (int32_t w = 0; w < weeks; ++w) {
    CalendarDate monday = AddDays(start, w * 7);
    // The first row names the month it starts in; a later one the month it ends in, when that
    // is a new one.
    ShortStr label = MonthLabel(w == 0 ? monday : AddDays(monday, 6));
    Pad(label == last_label ? ShortStr() : label, kLabelWidth);
    last_label = label;
    for (int d = 0; d < 7; ++d) {
      CalendarDate day = AddDays(monday, d);
      bool checked = day == CheckedDate;
      ShortStr text = ShortStr(checked ? "[" : " ") + DayNumber(day.day) + (checked ? "]" : " ");
      text = text + KeysDueOn(day);
      if (d == 6) {
        while (text[text.Length()] == ' ') text.SetLength(text.Length() - 1);
      }
      Pad(text, d < 6 ? cell : 0);
    }
    EndLine();
  }
  EndLine();
  int name_width = 0;
  for (int p = 1; p <= job_count; ++p) {
    int n = Printable(ConfigArgument(p)).Length();
    if (n > name_width && n <= kWidestName) name_width = n;
  }
  for (int p = 1; p <= job_count; ++p) {
    ConsoleWrite(ShortStr("  ") + CharText(KeyOf(p)) + "  ");
    Pad(Printable(ConfigArgument(p)), name_width);
    ConsoleWrite("  ");
    if (!jobs[p].scheduled) {
      ConsoleWrite("no when line: never due");
    } else {
      CalendarDate next;
      bool ever =
          DueOn(jobs[p].schedule, CheckedDate) || NextDueDate(jobs[p].schedule, CheckedDate, next);
      ConsoleWrite(Printable(jobs[p].when));
      if (!ever) ConsoleWrite(": never due");
    }
    EndLine();
  }
  EndLine();
}

}  // namespace hatchlet
