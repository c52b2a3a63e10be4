// Standard output of OS/2 and DOS programs: written to handle 1 at once, unbuffered, so that a
// terminal shows each line as it comes and nothing waits to be written before a child starts or
// the process ends.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

constexpr backend::Handle kStandardOutput = 1;

}  // namespace

// A closed or broken output is not the program's to mend.
void WriteStandardOutput(const uint8_t* bytes, int count) {
  SystemError ignored;
  backend::WriteAll(kStandardOutput, bytes, count, backend::WriteToHandle, ignored);
}

}  // namespace hatchlet
