// DOS-style names on the host, mapped the way wine maps them: drive Z: is the host's root, a
// backslash (or a slash, which DOS and OS/2 accept as well) separates directories, and each
// component finds its host entry without regard to ASCII letter case, as on the case-blind file
// systems of both systems. The current directory of Z: is the host's. Names are not held to 8.3.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

inline constexpr char kDrive = 'Z';
// Room for any name or host path these helpers produce, NUL included.
inline constexpr size_t kMaxName = 1024;

// The name made absolute, "Z:\DIR\NAME": it takes drive Z: when it names none, and the current
// directory when it does not start with a separator; "." and ".." are resolved by text (".." at
// the root stays there) and a trailing separator is dropped. 0 or kInvalidDrive, kNameTooLong.
uint32_t CanonicalName(const char* name, char* out, size_t size);
// The host path of a canonical name; a component without a host entry is kept as written.
void HostPathOf(const char* canonical, char* out, size_t size);
// CanonicalName and HostPathOf in one.
uint32_t ResolveName(const char* name, char* host, size_t size);
// The DOS-style name of an absolute host path.
bool DosNameOf(const char* host, char* out, size_t size);

bool IsSeparator(char c);
bool HasWildcards(const char* name);
// Whole-name match without regard to ASCII case; "*" matches any run, "?" any one character.
bool NameMatches(const char* pattern, const char* name);
// Decides whether a matching entry of a host directory is taken.
using EntryFilter = bool (*)(const char* host_directory, const char* name, void* context);
// The first entry of a host directory (other than "." and "..") that the pattern matches and
// the filter, when given, takes.
bool FindInDirectory(const char* host_directory, const char* pattern, char* name, size_t size,
                     EntryFilter filter = nullptr, void* context = nullptr);
// The next entry of a host directory (other than "." and "..") that the filter takes, looked for
// from the `position`th entry on in the directory's own order; `position` then counts the entries
// gone past, so that the next call goes on after it. False when none is left.
bool NextInDirectory(const char* host_directory, uint32_t& position, EntryFilter filter,
                     void* context, char* name, size_t size);

}  // namespace standin
