// What a fault handler on the host reads of the context it interrupted: the registers, and
// whether the fault was the stack running out. Shared by the Linux backend's fault trap and the
// stand-ins'.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace hatchlet::lnx {

// The stack pointer and the code address of the context a signal handler interrupted; 0 and the
// fault address where the architecture is not known.
uintptr_t InterruptedStackPointer(const void* ucontext);
const void* InterruptedCode(const void* ucontext, const siginfo_t* info);

// Takes the caller's frame for the top of the stack, and the host's stack limit for how far it
// may grow; called at start, before any fault.
void NoteStackTop();
// Whether a fault at that address, with the stack pointer there, is the stack running out: a
// fault this close to the stack pointer, or inside the stack's reserve.
bool StackRanOut(uintptr_t fault_address, uintptr_t stack_pointer);

// Has handlers that ask for SA_ONSTACK run on this stack, so that a stack overflow can be
// reported too; false when the host refuses it.
bool HandleFaultsOn(uint8_t* stack, size_t size);

}  // namespace hatchlet::lnx
