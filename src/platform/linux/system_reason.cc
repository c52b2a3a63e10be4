// The system's words for an errno, as strerror gives them in the C locale: the sysop reads the
// same words in the manual pages of the calls.
#include <string.h>

#include "platform/backend.h"

namespace hatchlet {

ShortStr SystemReason(const SystemError& error) {
  if (error.system == 0) return ShortStr();
  const char* text = strerrordesc_np(error.system);
  return text != nullptr ? ShortStr(text) : ShortStr("error ") + IntToText(error.system);
}

}  // namespace hatchlet
