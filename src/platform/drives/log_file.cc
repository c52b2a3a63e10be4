// Appending a line to a log, where the system has no append mode: the file opened for writing,
// or made when missing, and the bytes written at its end in one call. DOS runs one program at a
// time; on OS/2 two runs that write at once could meet, which the lock of each job does not
// prevent.
#include "platform/backend.h"

namespace hatchlet {

bool AppendLogLine(const ShortStr& name, const uint8_t* bytes, int count) {
  SystemError error;
  backend::Handle h = backend::OpenFile(name, backend::kOpenUpdate, error);
  if (h == backend::kNoHandle && error.dos == errors::kFileNotFound) {
    h = backend::OpenFile(name, backend::kOpenCreateNew, error);
  }
  if (h == backend::kNoHandle) return false;
  bool ok = backend::SeekToEnd(h, error) && backend::WriteFile(h, bytes, count, error);
  SystemError ignored;
  ok = backend::CloseFile(h, ignored) && ok;
  return ok;
}

}  // namespace hatchlet
