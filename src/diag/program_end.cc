// How the program ends: the exit code, the chain of exit hooks, and run-time failures.
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

ExitHook exit_hook = nullptr;

[[noreturn]] void EndRun() {
  // Hooks run last-installed first; each hands over by installing the one before it.
  while (exit_hook != nullptr) {
    ExitHook hook = exit_hook;
    exit_hook = nullptr;
    ClearIoError();
    hook();
  }
  // A failure that no hook reported still gets a line of its own.
  if (FailureAddress != 0) {
    ConsoleWriteLine(ShortStr("Runtime error ") + IntToText(ExitCode) + " at " +
                     HexLong(FailureAddress) + ".");
  }
  EndProcess(ExitCode);
}

}  // namespace

int32_t ExitCode = 0;
uint32_t FailureAddress = 0;

ExitHook InstallExitHook(ExitHook hook) {
  ExitHook previous = exit_hook;
  exit_hook = hook;
  return previous;
}

void StopProgram(int32_t code) {
  ExitCode = code;
  FailureAddress = 0;
  EndRun();
}

void RunFailure(int32_t error_code, uint32_t failure_address) {
  ExitCode = error_code;
  FailureAddress = failure_address != 0 ? failure_address : 1;
  EndRun();
}

}  // namespace hatchlet
