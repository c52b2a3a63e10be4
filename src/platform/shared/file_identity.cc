// Comparing file identities, for every build.
#include "platform/platform.h"

namespace hatchlet {

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.index == b.index && a.name == b.name;
}

}  // namespace hatchlet
