// Text files over the backend's raw file access, with the program-wide pending error.
#include <cstring>

#include "platform/backend.h"

namespace hatchlet {
namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kEndOfFile = 26;
constexpr int kMarkerWindow = 128;  // how far back OpenForAppend looks for an end-of-file byte

int32_t pending_error = 0;

// The pending error is the DOS number of what failed.
void SetPending(const SystemError& error) {
  if (pending_error == 0) pending_error = error.dos != 0 ? error.dos : errors::kDiskRead;
}

}  // namespace

void ClearIoError() { pending_error = 0; }
bool IoOk() { return pending_error == 0; }
int32_t IoError() { return pending_error; }

TextFile::~TextFile() {
  if (mode_ != Mode::kClosed && handle_ != backend::kNoHandle) {
    SystemError ignored;
    backend::CloseFile(handle_, ignored);
  }
  Release();
}

void TextFile::Release() {
  if (buffer_ != inline_buffer_) delete[] buffer_;
  buffer_ = inline_buffer_;
  capacity_ = sizeof inline_buffer_;
  mode_ = Mode::kClosed;
  handle_ = backend::kNoHandle;
  pos_ = end_ = 0;
  at_eof_ = false;
  read_failed_ = false;
}

bool TextFile::Fill() {
  if (pos_ < end_) return true;
  if (read_failed_) SetPending(read_error_);
  if (at_eof_) return false;
  SystemError error;
  int n = backend::ReadFile(handle_, buffer_, capacity_, error);
  if (n < 0) {
    SetPending(error);
    return false;
  }
  pos_ = 0;
  end_ = n;
  if (n == 0) at_eof_ = true;
  return n > 0;
}

bool TextFile::WriteBuffer() {
  if (end_ == 0) return true;
  SystemError error;
  bool ok = backend::WriteFile(handle_, buffer_, end_, error);
  end_ = 0;
  if (!ok) SetPending(error);
  return ok;
}

void TextFile::Write(const ShortStr& text) {
  if (!IoOk()) return;
  if (mode_ != Mode::kWriting) {
    SetPending(errors::kFileNotOpen);
    return;
  }
  for (int i = 1; i <= text.Length(); ++i) {
    if (end_ == capacity_ && !WriteBuffer()) return;
    buffer_[end_++] = text[i];
  }
}

void TextFile::WriteLine(const ShortStr& text) {
  Write(text);
  static const uint8_t kLineEnd[2] = {kCR, kLF};
  Write(ShortStr(kLineEnd, 2));
}

bool TextFile::AtLineEnd() const {
  uint8_t c = buffer_[pos_];
  return c == kCR || c == kLF || c == kEndOfFile;
}

// Takes the line end at the read position: CR with one LF after it, or a lone LF. The end-of-file
// byte stays, so that AtEnd sees it.
void TextFile::TakeLineEnd() {
  if (!Fill() || buffer_[pos_] == kEndOfFile) return;
  if (buffer_[pos_++] == kCR && Fill() && buffer_[pos_] == kLF) ++pos_;
}

ShortStr TextFile::ReadLinePart(bool& line_ended) {
  ShortStr part;
  line_ended = true;
  if (!IoOk()) return part;
  if (mode_ != Mode::kReading) {
    SetPending(errors::kFileNotOpen);
    return part;
  }
  // The line's own bytes, taken a buffered run at a time rather than byte by byte.
  while (Fill()) {
    int start = pos_;
    int room = ShortStr::kCapacity - part.Length();
    int stop = end_ - pos_ < room ? end_ : pos_ + room;
    while (pos_ < stop && !AtLineEnd()) ++pos_;
    int take = pos_ - start;
    std::memcpy(part.MutableBytes() + part.Length(), buffer_ + start, static_cast<size_t>(take));
    part.SetLength(part.Length() + take);
    if (pos_ < end_ && AtLineEnd()) break;
    if (part.Length() == ShortStr::kCapacity) {
      // Full: the line goes on unless its end comes next.
      if (Fill() && !AtLineEnd()) {
        line_ended = false;
        return part;
      }
      break;
    }
  }
  if (IoOk()) TakeLineEnd();
  return part;
}

ShortStr TextFile::ReadLine() {
  bool line_ended = false;
  ShortStr line = ReadLinePart(line_ended);
  while (!line_ended && IoOk()) ReadLinePart(line_ended);  // bytes past 255 are dropped
  return line;
}

bool TextFile::AtEnd() {
  if (!IoOk()) return true;
  if (mode_ != Mode::kReading) {
    SetPending(errors::kFileNotOpen);
    return true;
  }
  return !Fill() || buffer_[pos_] == kEndOfFile;
}

void TextFile::SetBuffer(int size) {
  // Like every operation, it does nothing while an error is pending: a writing file would
  // otherwise write out its buffer.
  if (!IoOk() || mode_ == Mode::kClosed || size <= 0) return;
  if (mode_ == Mode::kWriting && !WriteBuffer()) return;
  // Bytes already read stay in front of the new buffer.
  int kept = mode_ == Mode::kReading ? end_ - pos_ : 0;
  if (kept > size) return;
  // A buffer of its own for this file, of the size asked for; the inline one serves the default.
  uint8_t* fresh = new uint8_t[static_cast<size_t>(size)];
  for (int i = 0; i < kept; ++i) fresh[i] = buffer_[pos_ + i];
  TakeBuffer(fresh, size, kept);
}

void TextFile::TakeBuffer(uint8_t* bytes, int capacity, int length) {
  if (buffer_ != inline_buffer_) delete[] buffer_;
  buffer_ = bytes;
  capacity_ = capacity;
  pos_ = 0;
  end_ = length;
}

void TextFile::SkipByteOrderMark() {
  static constexpr uint8_t kMark[3] = {0xEF, 0xBB, 0xBF};
  if (!IoOk() || mode_ != Mode::kReading || !Fill() || end_ - pos_ < 3) return;
  if (std::memcmp(buffer_ + pos_, kMark, sizeof kMark) == 0) pos_ += 3;
}

void TextFile::KeepRestInMemory() {
  if (!IoOk() || mode_ != Mode::kReading || handle_ == backend::kNoHandle) return;
  int length = end_ - pos_;
  int capacity = capacity_;
  // The file's rest in a block of the file's own, which becomes its buffer once the file is
  // closed, so that an include below it holds no second open file.
  auto* rest = new uint8_t[static_cast<size_t>(capacity)];
  if (length > 0) std::memcpy(rest, buffer_ + pos_, static_cast<size_t>(length));
  while (!at_eof_) {
    if (length == capacity) {
      // Doubling: a long file is copied O(log N) times.
      auto* grown = new uint8_t[static_cast<size_t>(capacity) * 2];
      std::memcpy(grown, rest, static_cast<size_t>(length));
      delete[] rest;
      rest = grown;
      capacity *= 2;
    }
    int n = backend::ReadFile(handle_, rest + length, capacity - length, read_error_);
    if (n < 0) {
      read_failed_ = true;
      break;
    }
    if (n == 0) at_eof_ = true;
    length += n;
  }
  at_eof_ = true;
  SystemError ignored;
  backend::CloseFile(handle_, ignored);
  handle_ = backend::kNoHandle;
  TakeBuffer(rest, capacity, length);
}

void TextFile::Flush() {
  if (!IoOk()) return;
  if (mode_ != Mode::kWriting) {
    SetPending(errors::kFileNotOpen);
    return;
  }
  WriteBuffer();
}

void TextFile::Close() {
  if (mode_ == Mode::kClosed) {
    SetPending(errors::kFileNotOpen);
    return;
  }
  // The handle is released whatever is pending; only the flush obeys the pending error.
  if (mode_ == Mode::kWriting && IoOk()) WriteBuffer();
  SystemError error;
  if (handle_ != backend::kNoHandle && !backend::CloseFile(handle_, error)) SetPending(error);
  Release();
}

bool OpenTextFile(TextFile& file, const ShortStr& name, int mode) {
  ClearIoError();
  if (file.mode_ != TextFile::Mode::kClosed) file.Close();
  ClearIoError();
  SystemError error;
  backend::Handle h = backend::OpenFile(name, static_cast<backend::OpenMode>(mode), error);
  bool ok = h != backend::kNoHandle;
  if (ok && mode == backend::kOpenAppend) {
    // A DOS-style end-of-file byte near the end would hide everything appended after it.
    int64_t length = 0;
    ok = backend::FileLength(h, length, error);
    int window = length < kMarkerWindow ? static_cast<int>(length) : kMarkerWindow;
    uint8_t tail[kMarkerWindow];
    if (ok && window > 0) ok = backend::ReadAt(h, length - window, tail, window, error);
    for (int i = 0; ok && i < window; ++i) {
      if (tail[i] == kEndOfFile) {
        ok = backend::TruncateAt(h, length - window + i, error);
        break;
      }
    }
    if (ok) ok = backend::SeekToEnd(h, error);
    if (!ok) {
      SystemError ignored;
      backend::CloseFile(h, ignored);
    }
  }
  if (ok) {
    file.handle_ = h;
    file.mode_ = mode == backend::kOpenRead ? TextFile::Mode::kReading : TextFile::Mode::kWriting;
  }
  ClearIoError();
  return ok;
}

bool OpenForReading(TextFile& file, const ShortStr& name) {
  return OpenTextFile(file, name, backend::kOpenRead);
}

bool OpenForRewrite(TextFile& file, const ShortStr& name) {
  return OpenTextFile(file, name, backend::kOpenRewrite);
}

bool OpenForAppend(TextFile& file, const ShortStr& name) {
  return OpenTextFile(file, name, backend::kOpenAppend);
}

bool CreateEmptyFile(const ShortStr& name, PackedFileTime when) {
  ClearIoError();
  SystemError error;
  backend::Handle h = backend::OpenFile(name, backend::kOpenRewrite, error);
  if (h == backend::kNoHandle) return false;
  bool ok = backend::SetFileDate(h, when, error);
  ok = backend::CloseFile(h, error) && ok;
  ClearIoError();
  return ok;
}

}  // namespace hatchlet
