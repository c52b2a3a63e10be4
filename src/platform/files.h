// Files: which file a name reaches, a file's date, text files with the program-wide pending error,
// and empty marker files.
//
// Backend: FileIdentityOf (drives/path_identity.cc for the systems without links), FileDate,
// FileArrivalDate, FindFileMatches.
// Shared: the text files, the pending error and CreateEmptyFile (text_file.cc, over the
// backend's raw file access of backend.h); PackFileTime and UnpackFileTime (rules/file_time.h).
// File operations never stop the program: they report through the pending error, which callers
// clear before, and test after, a group of operations.
#pragma once

#include <cstdint>

#include "platform/rules/file_time.h"
#include "text/containers.h"
#include "text/text.h"

namespace hatchlet {

// --- File identity -------------------------------------------------------------------------

// Which file a name reaches, told by the system's own identity of it (device and inode, volume
// and file index), never by the text of its path. A name that reaches no file is told by its
// directory's identity and its last part. On a system without links the full path is the
// identity.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  ShortStr name;  // a missing file's last part; on a system without links, the full path

  friend bool operator==(const FileIdentity& a, const FileIdentity& b) = default;
};
// False when neither the file nor its directory can be looked at.
bool FileIdentityOf(const ShortStr& name, FileIdentity& identity);

// --- File dates ----------------------------------------------------------------------------

// Local modification date and time of the first entry matching the name, or kMissingFile.
PackedFileTime FileDate(const ShortStr& name);

// Local date and time the file came to be where it is, or kMissingFile: when its inode last
// changed (a rename, a copy's arrival) on the host, its creation on W32; the modification date
// on the systems that keep no other. Unpacked and copied files keep old modification dates, so
// only this tells that one arrived.
PackedFileTime FileArrivalDate(const ShortStr& name);

// --- A series of files ---------------------------------------------------------------------

// A regular file that a mask matched: its name past the mask's directory part (its last part,
// and on W32 what the search read as directories in a name that holds a '/'), and its local
// modification date.
struct FileMatch {
  ShortStr name;
  PackedFileTime date = kMissingFile;
};

// Appends to `matches` each regular file of the mask's directory whose last part matches the
// mask's last part as the system's own file search matches it ('*' any run of characters, '?'
// one; the host matches bytes, in the letter case the file system keeps). A symlink, a
// directory or a device never matches. A missing directory has no matches; one that cannot be
// searched sets PlatformStatus to the system's error (cleared otherwise).
void FindFileMatches(const ShortStr& mask, GrowableArray<FileMatch>& matches);

// --- Text files and the pending error -------------------------------------------------------

void ClearIoError();
bool IoOk();
int32_t IoError();

// A text file with CR LF lines. While an error is pending, reads yield "" and AtEnd is true,
// and writes write nothing.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // releases an open file without reporting
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Write(const ShortStr& text);
  void WriteLine(const ShortStr& text);
  // The bytes up to the next line end or end-of-file byte (26), at most 255; the rest of the
  // line and its line end are skipped. A line ends at CR, at LF, and at CR LF counted once, so
  // that a file reads as it was written on any system.
  ShortStr ReadLine();
  // The next bytes of the current line, at most 255, so that a longer line comes in parts;
  // `line_ended` tells whether its line end (or the end of the file) followed them and was
  // taken.
  ShortStr ReadLinePart(bool& line_ended);
  // True when no byte is left or the next byte is the end-of-file byte.
  bool AtEnd();
  // Gives the open file a heap buffer of that many bytes.
  void SetBuffer(int size);
  // Skips a UTF-8 byte order mark (EF BB BF) that the bytes still to be read start with, as some
  // Windows editors write one at the start of a file.
  void SkipByteOrderMark();
  // Reads what is left of a file open for reading into memory and lets its handle go, so that a
  // reader that opens another file meanwhile holds no handle for this one. A read that fails is
  // reported where its bytes would have come, as if the file were still read from the system.
  void KeepRestInMemory();
  // Writes out what is buffered, so that a failed write shows in the pending error now.
  void Flush();
  // Writes out what is buffered and closes; closing a file that is not open is an error.
  void Close();

 private:
  enum class Mode : uint8_t { kClosed, kReading, kWriting };
  friend bool OpenTextFile(TextFile& file, const ShortStr& name, int mode);

  bool Fill();
  bool AtLineEnd() const;
  void TakeLineEnd();
  bool WriteBuffer();
  void Release();
  // Makes `bytes`, a block of its own of `capacity` bytes holding `length` unread ones, the buffer.
  void TakeBuffer(uint8_t* bytes, int capacity, int length);

  Mode mode_ = Mode::kClosed;
  intptr_t handle_ = -1;
  uint8_t* buffer_ = inline_buffer_;
  int capacity_ = sizeof inline_buffer_;
  int pos_ = 0;
  int end_ = 0;
  bool at_eof_ = false;
  bool read_failed_ = false;  // in memory: the read that ended the bytes failed with read_error_
  SystemError read_error_;
  uint8_t inline_buffer_[128];
};

// Only regular files are opened: a directory, FIFO or device cannot be. Reading follows a
// symlink; writing never does.
bool OpenForReading(TextFile& file, const ShortStr& name);
bool OpenForRewrite(TextFile& file, const ShortStr& name);
// Opens an existing file for writing at its end, cutting a trailing end-of-file marker off.
bool OpenForAppend(TextFile& file, const ShortStr& name);

// Appends the bytes to a log with one write, so that lines of runs that overlap never mix, and
// never cut: false when the whole of them did not go out, or when the name is not a regular file
// with one link (a symlink, a FIFO, a device or a second name are never written). A missing log
// is made, readable by the group alone as far as the system tells such rights. Backend.
bool AppendLogLine(const ShortStr& name, const uint8_t* bytes, int count);

// Creates the file, or cuts an existing regular one to zero length, and dates it `when` (local
// time). Never writes through a symlink, into a FIFO or a device.
bool CreateEmptyFile(const ShortStr& name, PackedFileTime when);

}  // namespace hatchlet
