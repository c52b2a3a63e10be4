// The directories that the interpreters of OS/2 and DOS search for a program: PATH as EnvValue
// gives it.
#include "platform/drives/drives.h"

namespace hatchlet {

const char* backend::SearchPathList() {
  static CName path_list;
  ShortStr value = EnvValue("PATH");
  for (int i = 1; i <= value.Length(); ++i) path_list[i - 1] = static_cast<char>(value[i]);
  path_list[value.Length()] = '\0';
  return path_list;
}

}  // namespace hatchlet
