// Shared state of the Linux backend's files, in the namespace lnx (after the banner tag: GNU modes
// of the compilers define `linux` as a macro).
#pragma once

#include <sys/types.h>
#include <time.h>

#include "platform/platform.h"

namespace hatchlet::lnx {

// Set while a failure is being reported from a signal handler: only async-signal-safe calls.
extern volatile bool in_signal_handler;

void StartConsole();
void StartClock();
void StartFaultTrap();
void StartSignals();

// Signals given a handler elsewhere in the backend, so that a child gets them back at their
// defaults.
void NoteHandledSignal(int signo);
// The process group that stop signals are passed on to while a processor runs; 0 for none.
void ForwardStopsTo(int process_group);
// In a child before exec: every signal this program handles or ignores of its own back at its
// default.
void ResetSignalsForChild();
// Whether TERM, HUP or INT asked the run to stop.
bool StopWasRequested();
// Waits until `fd` can take output without waiting; false when a stop was asked for, before or
// meanwhile, and it cannot take any now.
bool AwaitOutputRoom(int fd);
// Asks the run to stop as those signals do: for a processor stopped or interrupted at the
// terminal.
void RequestStop();

// The local date and time of a host time, packed; the format's ends for what it cannot hold.
PackedFileTime PackedLocalTime(time_t t);
// The directory a new entry of that path goes in, by the system's own separator: "." for a
// bare name, "/" for a name right under the root.
void DirectoryOf(const char* path, char (&directory)[ShortStr::kCapacity + 2]);
// The descriptor of the held flag file, which the processor is handed; -1 when none is held.
int HeldFlagDescriptor();

// An interactive run, whose standard input is the terminal and whose own process group is that
// terminal's foreground group, makes the processor's group the foreground group while it runs,
// as a shell does. Asked before the processor starts; false for any other run.
bool ProcessorTakesTerminal();
// In the processor, before exec (system calls only): its group takes the terminal.
void TakeTerminalInChild();
// In the run once the processor has started, and again when it has ended or stopped.
void GiveTerminalTo(pid_t process_group);
void TakeTerminalBack();

// RunCommandInterpreter started the way `how` says, whatever HowProcessorStarts would say, so
// that a test can run a plain command both ways.
ProcessorEnd RunProcessor(const ShortStr& command, const ProcessorValues& job, ProcessorStart how,
                          const ProcessorLimit& limit = {});

}  // namespace hatchlet::lnx
