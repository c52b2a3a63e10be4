// Shared state of the POSIX backend's files.
#pragma once

#include "platform/platform.h"

namespace hatchlet::posix {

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

// RunCommandInterpreter started the way `how` says, whatever HowProcessorStarts would say, so
// that a test can run a plain command both ways.
void RunProcessor(const ShortStr& command, const ProcessorValues& job, ProcessorStart how);

}  // namespace hatchlet::posix
