// File identity on the systems without links (OS/2, DOS): one file has one full path, written in
// any letter case.
#include "platform/platform.h"

namespace hatchlet {

bool FileIdentityOf(const ShortStr& name, FileIdentity& identity) {
  ShortStr full;
  if (!FullPathFits(name, full)) return false;
  identity = FileIdentity{0, 0, UpperText(full)};
  return true;
}

}  // namespace hatchlet
