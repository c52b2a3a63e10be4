// Processor faults of a stand-in system, from the host's signals. Each stand-in hands them to its
// program in its own system's form.
#pragma once

#include <cstdint>

namespace standin {

enum class Fault : uint8_t {
  kDivideError,
  kOverflow,
  kInvalidOpcode,
  kStackFault,  // the stack ran out
  kProtection,
  kFloatDivide,
  kFloatOverflow,
  kFloatUnderflow,
  kFloatInvalid,
};

struct FaultReport {
  Fault fault;
  const void* code;  // the instruction that faulted
  const void* data;  // the address it touched, for memory faults
  uintptr_t stack;   // the stack pointer at the fault
};

// Called on a stack of its own, so that a stack overflow can be reported too. When it returns,
// the process ends as the host's default for the signal would end it.
using FaultHandler = void (*)(const FaultReport& report);

// Delivers every later fault to the handler; nullptr gives the host's default back.
void CatchFaults(FaultHandler handler);
// True while a fault is being handled: only async-signal-safe calls then.
bool InFault();

}  // namespace standin
