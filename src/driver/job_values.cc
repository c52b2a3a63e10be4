// The job's values: the keywords that set them and the test that all five are there.
#include "driver/job_values.h"

namespace hatchlet {
namespace {

struct JobValueRow {
  const char* name;            // lower case, as matched
  ShortStr JobValues::*field;  // null for "when" and "sendif"
};

const JobValueRow kJobValues[kJobValueCount] = {
    {"fileecho", &JobValues::fileecho},
    {"filename", &JobValues::filename},
    {"description", &JobValues::description},
    {"runstring", &JobValues::runstring},
    {"flagname", &JobValues::flagname},
    {"when", nullptr},
    {"sendif", nullptr},
    {"newest", &JobValues::filename},
};

}  // namespace

JobValue JobValueOfKeyword(const ShortStr& keyword) {
  // Made once: every keyword line of every config asks.
  static const ShortStr kNames[kJobValueCount] = {
      kJobValues[0].name, kJobValues[1].name, kJobValues[2].name, kJobValues[3].name,
      kJobValues[4].name, kJobValues[5].name, kJobValues[6].name, kJobValues[7].name,
  };
  ShortStr k = LowerText(keyword);
  for (int v = 0; v < kJobValueCount; ++v) {
    if (k == kNames[v]) return static_cast<JobValue>(v);
  }
  return kJobValueCount;
}

const char* JobValueName(JobValue value) { return kJobValues[value].name; }

ShortStr JobValues::*JobValueField(JobValue value) { return kJobValues[value].field; }

const char* FirstMissingValue(const JobValues& job) {
  for (int v = 0; v < kValueWhen; ++v) {
    if ((job.*kJobValues[v].field).Empty()) return kJobValues[v].name;
  }
  return nullptr;
}

}  // namespace hatchlet
