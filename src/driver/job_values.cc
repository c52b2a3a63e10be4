// The job's values: the keywords that set them and the test that all five are there.
#include "driver/driver.h"

namespace hatchlet {
namespace {

struct JobValueRow {
  const char* name;            // lower case, as matched
  ShortStr JobValues::*field;  // null for "when"
};

const JobValueRow kJobValues[kJobValueCount] = {
    {"fileecho", &JobValues::fileecho},       {"filename", &JobValues::filename},
    {"description", &JobValues::description}, {"runstring", &JobValues::runstring},
    {"flagname", &JobValues::flagname},       {"when", nullptr},
};

}  // namespace

JobValue JobValueOfKeyword(const ShortStr& keyword) {
  ShortStr k = LowerText(keyword);
  for (int v = 0; v < kJobValueCount; ++v) {
    if (k == kJobValues[v].name) return static_cast<JobValue>(v);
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
