// Names that one host process at a time holds, for objects of a stand-in system that belong to a
// process, such as the owner of an OS/2 semaphore. A name is an abstract UNIX socket address:
// binding it fails while another socket has it, and it goes with the socket, so a process that
// ends, however it ends, gives back every name it held. No file is made. Abstract names are
// shared by every process of the network namespace and guarded by no permission: another local
// process can take a name first, which makes it look held, but cannot take it from its holder.
#pragma once

#include <cstdint>

namespace standin {

// Holds the name: a handle, or -1 with kSharingViolation when another process holds it, or with
// the error of a host that has no socket to give.
int HoldName(const char* name, uint32_t& error);
// Whether some process holds the name now. A holder of this layer is found without touching
// the name; any other binder is found by taking the name for a moment.
bool NameHeld(const char* name);
void ReleaseName(int handle);

}  // namespace standin
