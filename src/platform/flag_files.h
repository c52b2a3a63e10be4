// Flag files and the job's lock. Backend: every declaration (drives/flag_file.cc for OS2 and
// DPMI, over what their backends supply in drives/drives.h).
//
// The flag file of a job about to be sent is its lock: it is opened for writing, or made, and
// held under a write lock from the second sent-today test to the end of the job, so that
// overlapping runs never send a job twice. Only those who may write the flag file can take a
// write lock, and they can date it anyway; a read lock, which any reader may take, is never a
// run's. Nothing waits. The lock goes with the process, however it ends (on the host with the
// last process that has the file open: the processor is handed it). One flag file is held at a
// time.
//
// A flag file is never emptied, never written through a symlink, never a FIFO, a device or a
// regular file with a second name (a hard link), and it is dated through the handle that holds
// it, so no directory is written after the processor has run.
#pragma once

#include <cstdint>

#include "platform/rules/file_time.h"
#include "text/text.h"

namespace hatchlet {

// The flag file of the job about to be sent, opened or made and held under a write lock.
enum class FlagHold : uint8_t {
  kHeld,          // held under this run's write lock
  kHeldNoLock,    // held, but the file system gives no locks at all (ENOLCK, EINVAL: NFS without
                  // a lock manager): the job goes on, and overlapping runs could send it twice
  kByReader,      // a read lock stands, which is never a run's, or a refused lock whose holder
                  // never showed: nothing is held (a file made for the lock is removed again), and
                  // the job is left for a later run
  kInUse,         // W32: another program holds the file open without write sharing (a backup
                  // tool, an editor): nothing is held, and the job is left for a later run
  kHeldByRun,     // another run holds the write lock: the job is skipped
  kCannotBeMade,  // "Unable to create file " + flagname
};
// Lets go of a file held before, and writes out the console output held back, so that no full
// output pipe can stop the run while it holds a job. A missing flag file is made for the lock,
// empty and dated 1980-01-01 00:00 local time, so that it does not count as sent, and never seen
// under its name dated otherwise (where the file system allows it); mode 0660 as the umask
// allows.
FlagHold HoldFlagFile(const ShortStr& flagname);
// The held file's date, for the second sent-today test; kMissingFile when none is held.
PackedFileTime HeldFlagDate();
// How dating the held file went.
enum class FlagDating : uint8_t {
  kDated,
  kFailed,     // the date could not be set (a full or failing disk)
  kDayPassed,  // a flag this run does not own, which only the current time can date, and the
               // current time is no longer the day of `when` (a send past midnight): left as it
               // was, so that the new day's job is not lost
};
// Dates the held file with `when` through its handle (never emptied; a flag this run does not
// own is dated with the current time) and lets it go. An empty flag with one link that users who
// may not write it may read loses that right: their read lock would hold the job back. A file
// with bytes keeps its mode: it was named as the flag by mistake.
FlagDating DateHeldFlag(PackedFileTime when);
// Lets the held file go without dating it; a file this run made for the lock is removed again
// while it is still the file this run made. The end of the process does the same.
void ReleaseHeldFlag();

}  // namespace hatchlet
