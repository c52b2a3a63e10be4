// DOS-style names to host paths. No heap and no stdio: the report of a fault comes through here.
#include "standins/host/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/rules/path_rules.h"
#include "standins/host/error_numbers.h"

namespace standin {
namespace {

// Turns DOS-style names into host paths and back, and searches host directories. ResolveName runs
// a name through CanonicalName, which makes it absolute by text alone, and then through
// HostPathOf, which walks the host tree from the root and asks FindInDirectory for the host's
// spelling of a component not there as written. Directory entries are read with getdents64 into
// stack buffers, so no allocating directory stream is needed. No state is kept between calls; a
// search that goes on passes its position in and out.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Appends `count` bytes to out[0..n) and a NUL; false when they do not fit.
bool Put(char* out, size_t size, size_t& n, const char* bytes, size_t count) {
  // The sum must stay below size to leave room for the NUL: with size 4, "abc" fits and "abcd"
  // does not. A refused append leaves out and n as they were.
  if (n + count >= size) return false;
  std::memcpy(out + n, bytes, count);
  n += count;
  out[n] = '\0';
  return true;
}

}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasWildcards(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

// Matches without recursion by remembering only the latest star. For "a*b" against "aXbYb", the b
// first matches at index 2, the pattern ends with "Yb" left over, and the star is stretched until
// b matches the last character.
bool NameMatches(const char* pattern, const char* name) {
  if (std::strcmp(pattern, "*.*") == 0) return true;  // every name, with a dot or without
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern != '\0' && (*pattern == '?' || AsciiUpper(*pattern) == AsciiUpper(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      // The star takes in one more character and the rest of the pattern is tried again from
      // there.
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool FindInDirectory(const char* host_directory, const char* pattern, char* name, size_t size,
                     EntryFilter filter, void* context) {
  int fd = open(host_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char entries[4096];
  bool found = false;
  ssize_t n;
  while (!found && (n = getdents64(fd, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
      // Records vary in length, so the step is taken before any test can skip the entry; otherwise
      // a skipped entry would be read again forever.
      at += entry->d_reclen;
      const char* entry_name = entry->d_name;
      if (std::strcmp(entry_name, ".") == 0 || std::strcmp(entry_name, "..") == 0) continue;
      if (!NameMatches(pattern, entry_name) || std::strlen(entry_name) >= size) continue;
      if (filter != nullptr && !filter(host_directory, entry_name, context)) continue;
      std::strcpy(name, entry_name);
      found = true;
      break;
    }
  }
  close(fd);
  return found;
}

// Opens the directory afresh on each call and counts its way back, so no descriptor stays open
// between calls. Unlike FindInDirectory, it calls the filter without testing it for null.
bool NextInDirectory(const char* host_directory, uint32_t& position, EntryFilter filter,
                     void* context, char* name, size_t size) {
  int fd = open(host_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char entries[4096];
  bool found = false;
  uint32_t seen = 0;
  ssize_t n;
  while (!found && (n = getdents64(fd, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < n && !found;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
      at += entry->d_reclen;
      // The count includes ".", ".." and refused entries. With ".", "..", "a", "b", a first call
      // that takes "a" leaves position 3; the next passes three entries and takes "b".
      if (seen++ < position) continue;
      const char* entry_name = entry->d_name;
      if (std::strcmp(entry_name, ".") == 0 || std::strcmp(entry_name, "..") == 0) continue;
      if (std::strlen(entry_name) >= size || !filter(host_directory, entry_name, context)) continue;
      std::strcpy(name, entry_name);
      found = true;
    }
  }
  close(fd);
  position = seen;
  return found;
}

// The full-name calls of both systems resolve a name by the text rules of drive paths, against
// the host's current directory on drive Z:.
uint32_t CanonicalName(const char* name, char* out, size_t size) {
  if (name[0] != '\0' && name[1] == ':' && AsciiUpper(name[0]) != kDrive) return kInvalidDrive;
  constexpr auto kStyle = hatchlet::PathStyle::kDrive;
  size_t length = std::strlen(name);
  char current[2 + PATH_MAX];
  current[0] = kDrive;
  current[1] = ':';
  current[2] = '\0';
  // The current directory is asked for only when the name depends on it, so an absolute name still
  // resolves when getcwd fails. The host path lands right behind "Z:".
  if (hatchlet::NeedsCurrentDirectory(kStyle, name, length) &&
      getcwd(current + 2, sizeof current - 2) == nullptr) {
    return kPathNotFound;
  }
  size_t n = 0;
  return hatchlet::FullPathByText(kStyle, current, name, length, out, size, n) ? kNoError
                                                                               : kNameTooLong;
}

// Builds the path one component at a time, each looked up in the parent already spelled as the
// host has it. For "Z:\TMP\New.txt" with only /tmp/new.txt there, both components are respelled.
void HostPathOf(const char* canonical, char* out, size_t size) {
  size_t n = 0;
  out[0] = '\0';
  bool on_host = true;  // every component so far has a host entry
  for (const char* p = canonical + 2; *p != '\0';) {
    while (IsSeparator(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !IsSeparator(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);
    if (length == 0 || !Put(out, size, n, "/", 1)) continue;
    size_t mark = n;
    if (!Put(out, size, n, start, length)) return;
    struct stat st {};
    // lstat lets a dangling symlink count as an entry. Once a component is missing, nothing below
    // it can exist, so the rest is appended without a lookup.
    if (!on_host || lstat(out, &st) == 0) continue;
    // Not there as written: look for it in another letter case.
    char component[NAME_MAX + 1];
    char found[NAME_MAX + 1];
    on_host = false;
    // FindInDirectory takes its argument as a pattern, so a component with a wildcard would be
    // replaced by some other entry's name.
    if (length > NAME_MAX || HasWildcards(out + mark)) continue;
    std::memcpy(component, start, length);
    component[length] = '\0';
    out[mark] = '\0';  // the parent directory, with its trailing slash
    if (FindInDirectory(out, component, found, sizeof found)) {
      n = mark;
      Put(out, size, n, found, std::strlen(found));
      on_host = true;
    } else {
      n = mark;
      Put(out, size, n, component, length);
    }
  }
  // The root "Z:\" has no components and would otherwise give an empty path.
  if (n == 0) Put(out, size, n, "/", 1);
}

uint32_t ResolveName(const char* name, char* host, size_t size) {
  char canonical[kMaxName];
  uint32_t error = CanonicalName(name, canonical, sizeof canonical);
  if (error == kNoError) HostPathOf(canonical, host, size);
  return error;
}

// Maps "/tmp/a" to "Z:\tmp\a", which needs a size of at least 9 with the NUL. A relative path is
// refused.
bool DosNameOf(const char* host, char* out, size_t size) {
  if (host[0] != '/') return false;
  size_t n = 0;
  const char drive[] = {kDrive, ':'};
  if (!Put(out, size, n, drive, sizeof drive)) return false;
  for (const char* p = host; *p != '\0'; ++p) {
    char c = *p == '/' ? '\\' : *p;
    if (!Put(out, size, n, &c, 1)) return false;
  }
  return true;
}

}  // namespace standin
