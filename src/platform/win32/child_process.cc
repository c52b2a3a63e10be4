// Running the command interpreter: COMSPEC with the tail "/c " + command + " >NUL", so that the
// interpreter itself sends the command's standard output to NUL. The command's bytes are OEM
// text and reach the interpreter as such, not in the ANSI code page's reading. The interpreter
// runs in a job object that ends it, and whatever it started, when the job's last handle closes:
// should this program be killed, the system closes it, and nothing of the job posts for a run
// that is gone. Once the interpreter has ended, what it left running is let be; one that runs
// past its limit is ended with everything in its job.
#include <windows.h>

#include "platform/drives/drives.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

// What a child that never started reports.
constexpr int32_t kNotStarted = -1;
// The exit code of an interpreter ended at its limit.
constexpr UINT kTimedOut = 1;

// A job object whose processes end when its last handle closes, not inherited; null when the
// system gives none (the interpreter then runs outside one).
HANDLE MakeKillingJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ZeroMemory(&limits, sizeof limits);
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// Closes the job without ending what is left in it.
void LetJobGo(HANDLE job) {
  if (job == nullptr) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ZeroMemory(&limits, sizeof limits);
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  CloseHandle(job);
}

// Returns 0 or the system's error number of the failed start. The interpreter starts suspended,
// so that it is in the job before it can start anything. At its limit the whole job is ended
// (`timed_out`): cmd.exe cannot be asked to end.
DWORD StartAndWait(const wchar_t* program, wchar_t* command_line, const ProcessorLimit& limit,
                   DWORD& exit_code, bool& timed_out) {
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process;
  HANDLE job = MakeKillingJob();
  DWORD flags = NORMAL_PRIORITY_CLASS | (job != nullptr ? CREATE_SUSPENDED : 0);
  if (!CreateProcessW(program, command_line, nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &process)) {
    DWORD e = GetLastError();
    if (job != nullptr) CloseHandle(job);
    return e != 0 ? e : ERROR_FILE_NOT_FOUND;
  }
  if (job != nullptr) {
    if (!AssignProcessToJobObject(job, process.hProcess)) {
      CloseHandle(job);
      job = nullptr;
    }
    ResumeThread(process.hThread);
  }
  CloseHandle(process.hThread);
  DWORD e = 0;
  DWORD wait = limit.seconds > 0 ? static_cast<DWORD>(limit.seconds) * 1000 : INFINITE;
  DWORD waited = WaitForSingleObject(process.hProcess, wait);
  if (waited == WAIT_TIMEOUT) {
    timed_out = true;
    if (job == nullptr || !TerminateJobObject(job, kTimedOut)) {
      TerminateProcess(process.hProcess, kTimedOut);
    }
    waited = WaitForSingleObject(process.hProcess, INFINITE);
  }
  if (waited == WAIT_FAILED || !GetExitCodeProcess(process.hProcess, &exit_code)) {
    e = GetLastError();
    if (e == 0) e = ERROR_INVALID_HANDLE;
  }
  LetJobGo(job);
  CloseHandle(process.hProcess);
  return e;
}

}  // namespace

// The system takes a longer line; the program holds no longer text.
const int backend::kLongestInterpreterTail = ShortStr::kCapacity;
const int backend::kLongestInterpreterPath = ShortStr::kCapacity;

bool ProcessorLimitHonoured() { return true; }

ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues&,
                                   const ProcessorLimit& limit) {
  backend::FlushStandardOutput();
  ProcessorEnd end{kNotStarted, win32::StatusOf(ERROR_INVALID_PARAMETER), false, {}};
  backend::InterpreterCall call;
  if (!backend::PrepareInterpreterCall(command, backend::kLongestInterpreterPath, call)) return end;
  // A quote, the interpreter's path, a quote, one blank and the tail; the system may write
  // into this buffer.
  char line[sizeof call.program + sizeof call.tail + 3];
  int n = 0;
  line[n++] = '"';
  for (const char* p = call.program; *p != '\0'; ++p) line[n++] = *p;
  line[n++] = '"';
  line[n++] = ' ';
  for (const char* p = call.tail; *p != '\0'; ++p) line[n++] = *p;
  line[n] = '\0';
  // No more characters than bytes; a command that the code page cannot read never runs.
  wchar_t wide_program[sizeof call.program];
  wchar_t wide_line[sizeof line];
  if (!win32::OemToWide(call.program, wide_program, sizeof call.program) ||
      !win32::OemToWide(line, wide_line, sizeof line)) {
    end.start_error = win32::StatusOf(ERROR_NO_UNICODE_TRANSLATION);
    return end;
  }
  DWORD exit_code = 0;
  DWORD error = StartAndWait(wide_program, wide_line, limit, exit_code, end.timed_out);
  end.start_error = win32::StatusOf(error);
  if (error == 0) end.exit_code = static_cast<int32_t>(exit_code);
  if (end.timed_out && end.exit_code == 0) end.exit_code = kTimedOut;
  return end;
}

}  // namespace hatchlet
