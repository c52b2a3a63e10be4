// Shared state of the POSIX backend's files.
#pragma once

namespace hatchlet::posix {

// Set while a failure is being reported from a signal handler: only async-signal-safe calls.
extern volatile bool in_signal_handler;

void StartConsole();
void StartClock();
void StartFaultTrap();

}  // namespace hatchlet::posix
