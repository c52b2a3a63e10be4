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

void SetPending(int32_t error) {
  if (pending_error == 0) pending_error = error != 0 ? error : backend::kErrDiskRead;
}

}  // namespace

void ClearIoError() { pending_error = 0; }
bool IoOk() { return pending_error == 0; }
int32_t IoError() { return pending_error; }

TextFile::~TextFile() {
  if (mode_ != Mode::kClosed) {
    int32_t ignored = 0;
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
}

bool TextFile::Fill() {
  if (pos_ < end_) return true;
  if (at_eof_) return false;
  int32_t error = 0;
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
  int32_t error = 0;
  bool ok = backend::WriteFile(handle_, buffer_, end_, error);
  end_ = 0;
  if (!ok) SetPending(error);
  return ok;
}

void TextFile::Write(const ShortStr& text) {
  if (!IoOk()) return;
  if (mode_ != Mode::kWriting) {
    SetPending(backend::kErrFileNotOpen);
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

ShortStr TextFile::ReadLine() {
  ShortStr line;
  if (!IoOk()) return line;
  if (mode_ != Mode::kReading) {
    SetPending(backend::kErrFileNotOpen);
    return line;
  }
  // The line's own bytes, taken a buffered run at a time rather than byte by byte; bytes past
  // 255 are dropped.
  while (Fill()) {
    int start = pos_;
    while (pos_ < end_ && buffer_[pos_] != kCR && buffer_[pos_] != kEndOfFile) ++pos_;
    int take = pos_ - start;
    int room = ShortStr::kCapacity - line.Length();
    if (take > room) take = room;
    std::memcpy(line.MutableBytes() + line.Length(), buffer_ + start, static_cast<size_t>(take));
    line.SetLength(line.Length() + take);
    if (pos_ < end_) break;  // at the CR or the end-of-file byte
  }
  if (!IoOk() || !Fill() || buffer_[pos_] == kEndOfFile) return line;
  ++pos_;  // the CR
  if (Fill() && buffer_[pos_] == kLF) ++pos_;
  return line;
}

bool TextFile::AtEnd() {
  if (!IoOk()) return true;
  if (mode_ != Mode::kReading) {
    SetPending(backend::kErrFileNotOpen);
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
  uint8_t* fresh = new uint8_t[static_cast<size_t>(size)];
  for (int i = 0; i < kept; ++i) fresh[i] = buffer_[pos_ + i];
  if (buffer_ != inline_buffer_) delete[] buffer_;
  buffer_ = fresh;
  capacity_ = size;
  pos_ = 0;
  end_ = kept;
}

void TextFile::Flush() {
  if (!IoOk()) return;
  if (mode_ != Mode::kWriting) {
    SetPending(backend::kErrFileNotOpen);
    return;
  }
  WriteBuffer();
}

void TextFile::Close() {
  if (mode_ == Mode::kClosed) {
    SetPending(backend::kErrFileNotOpen);
    return;
  }
  // The handle is released whatever is pending; only the flush obeys the pending error.
  if (mode_ == Mode::kWriting && IoOk()) WriteBuffer();
  int32_t error = 0;
  if (!backend::CloseFile(handle_, error)) SetPending(error);
  Release();
}

bool OpenTextFile(TextFile& file, const ShortStr& name, int mode) {
  ClearIoError();
  if (file.mode_ != TextFile::Mode::kClosed) file.Close();
  ClearIoError();
  int32_t error = 0;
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
      int32_t ignored = 0;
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

bool CreateEmptyFile(const ShortStr& name) {
  ClearIoError();
  int32_t error = 0;
  backend::Handle h = backend::OpenFile(name, backend::kOpenRewrite, error);
  bool ok = h != backend::kNoHandle && backend::CloseFile(h, error);
  ClearIoError();
  return ok;
}

}  // namespace hatchlet
