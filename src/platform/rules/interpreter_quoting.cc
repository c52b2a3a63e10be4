// How each style of command interpreter reads quotes and escapes, and which bytes of a command
// it takes for more than text where they stand.
#include "platform/rules/interpreter_quoting.h"

namespace hatchlet {
namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLF = 10;

bool IsBlank(uint8_t c) { return c == ' ' || c == kTab; }

bool IsOneOf(uint8_t c, const char* set) {
  for (const char* p = set; *p != '\0'; ++p) {
    if (static_cast<uint8_t>(*p) == c) return true;
  }
  return false;
}

bool UnsafeForShell(uint8_t c, QuoteContext context) {
  switch (context) {
    case QuoteContext::kSingleQuotes:
      return c == '\'';
    case QuoteContext::kDoubleQuotes:
      return IsOneOf(c, "$`\\\"");
    case QuoteContext::kUnquoted:
      break;
  }
  return IsBlank(c) || c == kLF || IsOneOf(c, "|&;<>()$`\\\"'*?[#~=%");
}

// % is expanded before anything else reads the line and & ends a command even where cmd's
// quotes would seem to hold it; a quote from a value ends or opens a quoted stretch.
bool UnsafeForCmd(uint8_t c, QuoteContext context) {
  if (c == '%' || c == '&' || c == '"') return true;
  return context == QuoteContext::kUnquoted && (IsBlank(c) || IsOneOf(c, "|<>^"));
}

bool UnsafeForDos(uint8_t c) { return IsBlank(c) || IsOneOf(c, "|<>"); }

// The state of the reading after the byte c in the context; `escape` tells that the next byte is
// taken as it is.
QuoteContext NextContext(QuotingStyle style, QuoteContext context, uint8_t c, uint8_t next,
                         bool& escape) {
  escape = false;
  if (style == QuotingStyle::kDosCommand) return context;
  if (style == QuotingStyle::kWindowsCmd) {
    if (c == '"') {
      return context == QuoteContext::kUnquoted ? QuoteContext::kDoubleQuotes
                                                : QuoteContext::kUnquoted;
    }
    escape = context == QuoteContext::kUnquoted && c == '^';
    return context;
  }
  switch (context) {
    case QuoteContext::kUnquoted:
      if (c == '\\') escape = true;
      if (c == '\'') return QuoteContext::kSingleQuotes;
      if (c == '"') return QuoteContext::kDoubleQuotes;
      return context;
    case QuoteContext::kSingleQuotes:
      return c == '\'' ? QuoteContext::kUnquoted : context;
    case QuoteContext::kDoubleQuotes:
      if (c == '\\') escape = IsOneOf(next, "$`\"\\") || next == kLF;
      return c == '"' ? QuoteContext::kUnquoted : context;
  }
  return context;
}

}  // namespace

int FirstUnsafeByte(QuotingStyle style, const ShortStr& command, const uint8_t* origin,
                    uint8_t from, QuoteContext& context) {
  QuoteContext now = QuoteContext::kUnquoted;
  for (int i = 1; i <= command.Length(); ++i) {
    uint8_t c = command[i];
    if (origin[i - 1] == from) {
      bool unsafe = style == QuotingStyle::kPosixShell   ? UnsafeForShell(c, now)
                    : style == QuotingStyle::kWindowsCmd ? UnsafeForCmd(c, now)
                                                         : UnsafeForDos(c);
      if (unsafe) {
        context = now;
        return i;
      }
    }
    bool escape = false;
    now = NextContext(style, now, c, i < command.Length() ? command[i + 1] : 0, escape);
    if (!escape || i == command.Length()) continue;
    // The escaped byte is text, but cmd expands a % before it reads any escape.
    ++i;
    if (origin[i - 1] == from && style == QuotingStyle::kWindowsCmd && command[i] == '%') {
      context = now;
      return i;
    }
  }
  return 0;
}

int FirstPipeBar(QuotingStyle style, const ShortStr& command, const uint8_t* origin) {
  const bool sh = style == QuotingStyle::kPosixShell;
  QuoteContext now = QuoteContext::kUnquoted;
  // The last byte the interpreter read as unquoted and unescaped, 0 at a word's start.
  uint8_t before = 0;
  for (int i = 1; i <= command.Length(); ++i) {
    uint8_t c = command[i];
    uint8_t next = i < command.Length() ? command[i + 1] : 0;
    bool unquoted = now == QuoteContext::kUnquoted;
    if (unquoted && sh && c == '#' &&
        (before == 0 || IsBlank(before) || IsOneOf(before, ";&|()<>"))) {
      while (i < command.Length() && command[i + 1] != kLF) ++i;  // a comment, to the line's end
      continue;
    }
    if (unquoted && c == '|') {
      if (next == '|') {
        ++i;  // "||" runs the second command on the first one's failure
        before = '|';
        continue;
      }
      if (origin[i - 1] == 0 && !(sh && before == '>')) return i;
    }
    bool escape = false;
    now = NextContext(style, now, c, next, escape);
    before = unquoted && now == QuoteContext::kUnquoted && !escape ? (c == kLF ? 0 : c) : 'x';
    if (escape) ++i;
  }
  return 0;
}

bool SlashCStripsOuterQuotes(const ShortStr& command) {
  int i = 1;
  while (i <= command.Length() && IsBlank(command[i])) ++i;
  if (i > command.Length() || command[i] != '"') return false;
  int quotes = 0;
  for (; i <= command.Length(); ++i) {
    if (command[i] == '"') ++quotes;
  }
  return quotes > 2;
}

}  // namespace hatchlet
