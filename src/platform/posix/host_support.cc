/*
 * Converts between times and civil dates, and reads registers out of the context a signal handler
 * receives. CivilTimeAtOffset uses integer arithmetic alone, with CivilFromDays working out the
 * date, so a handler may call it; TimeOfCivil goes through mktime and must stay outside handlers.
 * Nothing here keeps state of its own.
 */
#include "platform/posix/host_support.h"

#include <ucontext.h>

namespace hatchlet::posix {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& year, int& month, int& day) {
  // Counts from 1 March of year 0, so that a leap day ends its year. Day 0 gives era 4, yoe 369,
  // doy 306 and mp 10: 1 January, which belongs to the next calendar year, 1970.
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

CivilTime CivilTimeAtOffset(time_t t, long utc_offset_seconds) {
  long long local = static_cast<long long>(t) + utc_offset_seconds;
  // Rounds down before 1970 too: -1 gives day -1 and second 86399, which is 23:59:59.
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  CivilTime c{};
  CivilFromDays(days, c.year, c.month, c.day);
  // The remainder may be negative; adding 11 keeps the sum positive, so day -1 gives 3, a
  // Wednesday.
  c.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  return c;
}

bool TimeOfCivil(const CivilTime& local, time_t& t) {
  struct tm fields {};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;  // as the host's rules have it on that day
  t = mktime(&fields);
  return t != static_cast<time_t>(-1);
}

// IsStackOverflow takes 0 as unknown and then judges by the stack's limit alone.
uintptr_t InterruptedStackPointer(const void* ucontext) {
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

const void* InterruptedCode(const void* ucontext, [[maybe_unused]] const siginfo_t* info) {
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return info->si_addr;
#endif
}

}  // namespace hatchlet::posix
