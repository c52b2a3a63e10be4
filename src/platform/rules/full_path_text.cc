// Full paths by the text rules of each style. Plain bytes, no ShortStr: the stand-ins' systems
// resolve names by these rules too, and names of theirs may be longer.
#include "platform/rules/path_rules.h"

#include <cstring>

namespace hatchlet {
namespace {

// Separators between the components of a name that FullPathByText resolves.
bool SeparatesComponents(PathStyle style, char c) {
  // For kPosixHost a "\" is a plain byte of a component here, although SplitsPath cuts a path at
  // it.
  return c == '/' || (style == PathStyle::kDrive && c == '\\');
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Any byte before the colon counts as a drive, not just a letter.
bool HasDrive(const char* name, size_t length) { return length >= 2 && name[1] == ':'; }

// A path under construction in out[0..n), of which the first `root` bytes stay whatever ".."
// says.
class PathBuilder {
 public:
  PathBuilder(PathStyle style, char* out, size_t size) : style_(style), out_(out), size_(size) {}

  // The >= keeps a byte for the NUL: with size 4 and 2 bytes written, 1 more fits and 2 do not. A
  // failure is final, so that a later, shorter piece cannot land after a gap.
  bool Put(const char* bytes, size_t count) {
    if (!fits_ || n_ + count >= size_) return fits_ = false;
    std::memcpy(out_ + n_, bytes, count);
    n_ += count;
    out_[n_] = '\0';
    return true;
  }
  void KeepAsRoot() { root_ = n_; }

  void AddComponents(const char* text, size_t length) {
    const char separator = style_ == PathStyle::kPosixHost ? '/' : '\\';
    size_t i = 0;
    while (i < length) {
      while (i < length && SeparatesComponents(style_, text[i])) ++i;
      size_t start = i;
      while (i < length && !SeparatesComponents(style_, text[i])) ++i;
      size_t part = i - start;
      if (part == 0 || (part == 1 && text[start] == '.')) continue;
      // Cuts back to the last separator and then drops that too: "Z:\a\b" becomes "Z:\a". At the
      // root neither step moves, so a surplus ".." has no effect.
      if (part == 2 && text[start] == '.' && text[start + 1] == '.') {
        while (n_ > root_ && out_[n_ - 1] != separator) --n_;
        if (n_ > root_) --n_;
        if (fits_) out_[n_] = '\0';
        continue;
      }
      // The separator goes in front of each component, so a path that resolves to its root ends up
      // without one and the callers add it.
      Put(&separator, 1);
      Put(text + start, part);
    }
  }

  size_t length() const { return n_; }
  bool fits() const { return fits_; }
  char last() const { return n_ > 0 ? out_[n_ - 1] : '\0'; }

 private:
  PathStyle style_;
  char* out_;
  size_t size_;
  size_t n_ = 0;
  size_t root_ = 0;
  bool fits_ = true;
};

// The root stays at 0 here, so "/" is an empty buffer until the end: "/a/.." leaves nothing and
// becomes "/". The last test then finds that slash and adds no second one.
void BuildPosixPath(PathBuilder& path, const char* current_directory, const char* name,
                    size_t length) {
  if (NeedsCurrentDirectory(PathStyle::kPosixHost, name, length)) {
    path.AddComponents(current_directory, std::strlen(current_directory));
  }
  path.AddComponents(name, length);
  if (path.length() == 0) path.Put("/", 1);
  if (length > 0 && name[length - 1] == '/' && path.last() != '/') path.Put("/", 1);
}

void BuildDrivePath(PathBuilder& path, const char* current_directory, const char* name,
                    size_t length) {
  size_t drive = HasDrive(name, length) ? 2 : 0;
  // The text cannot tell another drive's current directory; its root stands in.
  bool other_drive = drive != 0 && AsciiUpper(name[0]) != AsciiUpper(current_directory[0]);
  // On the same drive the letter comes from the current directory: "c:x" against "C:\a" gives
  // "C:\a\x", while "d:x" gives "d:\x".
  path.Put(other_drive ? name : current_directory, 2);
  // Without this, ".." would eat the drive as well.
  path.KeepAsRoot();
  if (!other_drive && NeedsCurrentDirectory(PathStyle::kDrive, name, length)) {
    path.AddComponents(current_directory + 2, std::strlen(current_directory) - 2);
  }
  path.AddComponents(name + drive, length - drive);
  if (path.length() == 2) path.Put("\\", 1);
}

}  // namespace

bool NeedsCurrentDirectory(PathStyle style, const char* name, size_t length) {
  if (style == PathStyle::kPosixHost) return length == 0 || name[0] != '/';
  size_t drive = HasDrive(name, length) ? 2 : 0;
  // The length test must come first: for "" or "Z:" there is no byte at name[drive] to read.
  return length == drive || !SeparatesComponents(style, name[drive]);
}

bool FullPathByText(PathStyle style, const char* current_directory, const char* name, size_t length,
                    char* out, size_t size, size_t& out_length) {
  PathBuilder path(style, out, size);
  if (style == PathStyle::kPosixHost) {
    BuildPosixPath(path, current_directory, name, length);
  } else {
    BuildDrivePath(path, current_directory, name, length);
  }
  out_length = path.fits() ? path.length() : 0;
  return path.fits();
}

}  // namespace hatchlet
