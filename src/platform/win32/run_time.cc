// Start and end of the process, the code page of its text and the command line.
#include <windows.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

// What a character that the OEM code page lacks counts for in the judged command line.
constexpr size_t kUnspelled = ShortStr::kCapacity + 1;

win32::OemCommandLine command_line = {nullptr, nullptr};
int argument_count = 0;
ShortStr program_path;
bool program_path_fits = false;

// Converts the line a character at a time into `plain` and `judged`, or only counts their bytes
// where they are null.
void SpellCommandLine(const wchar_t* wide, char* plain, char* judged, size_t& plain_length,
                      size_t& judged_length) {
  plain_length = 0;
  judged_length = 0;
  for (const wchar_t* p = wide; *p != 0;) {
    int units = IS_HIGH_SURROGATE(p[0]) && IS_LOW_SURROGATE(p[1]) ? 2 : 1;
    char bytes[8];
    bool whole = false;
    int n = win32::WideToOem(p, units, bytes, sizeof bytes, whole);
    p += units;
    if (!whole) {  // one default character, for a character of two units too
      bytes[0] = '?';
      n = 1;
    }
    if (plain != nullptr) std::memcpy(plain + plain_length, bytes, static_cast<size_t>(n));
    plain_length += static_cast<size_t>(n);
    if (whole) {
      if (judged != nullptr) std::memcpy(judged + judged_length, bytes, static_cast<size_t>(n));
      judged_length += static_cast<size_t>(n);
    } else {
      if (judged != nullptr) std::memset(judged + judged_length, '?', kUnspelled);
      judged_length += kUnspelled;
    }
  }
}

void ReadProgramPath() {
  // One character more than a path may have, so that a longer one shows.
  wchar_t wide[ShortStr::kCapacity + 1];
  DWORD n = GetModuleFileNameW(nullptr, wide, ShortStr::kCapacity + 1);
  // A result that fills the buffer is cut, and may lack its NUL, so the length is what counts.
  char bytes[4 * (ShortStr::kCapacity + 1)];
  bool whole = false;
  int length = n > 0 ? win32::WideToOem(wide, static_cast<int>(n), bytes, sizeof bytes, whole) : 0;
  program_path = ShortStr(bytes, static_cast<size_t>(length));
  program_path_fits = whole && n <= ShortStr::kCapacity && length <= ShortStr::kCapacity;
}

// Item 1 of the line is the program's name as written.
CommandLine Line(const char* text) {
  return CommandLine{backend::kTraits.command_line, nullptr, text,
                     text != nullptr ? std::strlen(text) : 0};
}

}  // namespace

int win32::WideToOem(const wchar_t* wide, int count, char* out, int room, bool& whole) {
  whole = true;
  if (count == 0) return 0;
  // UTF-8 spells every character; its conversion takes neither the flag nor lpUsedDefaultChar.
  bool utf8 = GetOEMCP() == CP_UTF8;
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(CP_OEMCP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, count, out, room,
                              nullptr, utf8 ? nullptr : &used_default);
  whole = n > 0 && !used_default;
  return n;
}

bool win32::OemToWide(const char* text, wchar_t* out, int room) {
  return MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, text, -1, out, room) > 0;
}

win32::OemCommandLine win32::ConvertCommandLine(const wchar_t* wide) {
  if (wide == nullptr) wide = L"";
  size_t plain_length = 0;
  size_t judged_length = 0;
  SpellCommandLine(wide, nullptr, nullptr, plain_length, judged_length);
  auto* block =
      static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, plain_length + judged_length + 2));
  if (block == nullptr) return OemCommandLine{nullptr, nullptr};
  OemCommandLine line{block, block + plain_length + 1};
  SpellCommandLine(wide, line.plain, line.judged, plain_length, judged_length);
  line.plain[plain_length] = '\0';
  line.judged[judged_length] = '\0';
  return line;
}

// argc and argv are the C runtime's reading of the command line in the ANSI code page; the
// program reads its own.
void StartRunTime(int, char**, FailureHandler on_failure) {
  backend::on_failure = on_failure;
  // From here on the system's file calls take and give names in the OEM code page.
  SetFileApisToOEM();
  win32::StartFaultTrap();
  win32::StartConsole();
  command_line = win32::ConvertCommandLine(GetCommandLineW());
  int items = CountItems(Line(command_line.plain));
  argument_count = items > 0 ? items - 1 : 0;
  ReadProgramPath();
}

void EndProcess(int32_t exit_code) {
  ReleaseHeldFlag();
  backend::FlushStandardOutput();
  ExitProcess(static_cast<UINT>(exit_code));
}

int ArgumentCount() { return argument_count; }

ShortStr Argument(int index) {
  return index == 0 ? program_path : ItemAt(Line(command_line.plain), index + 1);
}

bool ArgumentFits(int index) {
  if (index == 0) return program_path_fits;
  return ItemFitsAt(Line(command_line.judged), index + 1);
}

}  // namespace hatchlet
