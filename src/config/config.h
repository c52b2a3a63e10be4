// The configuration reader: keyword/value files read line by line, INCLUDE directives followed
// without ever reading a file twice, each keyword handed to a virtual hook, and diagnostics
// located by file and line.
#pragma once

#include <cstdint>

#include "text/containers.h"
#include "text/text.h"

namespace hatchlet {

class TextFile;

// --- Line grammar ---------------------------------------------------------------------------

struct ConfigLine {
  bool non_empty = false;
  ShortStr keyword;  // upper-cased
  ShortStr value;    // trimmed, quotes kept
  // The comment began where it more likely cuts a value short than follows one: inside double
  // quotes, or right after a byte that is not a blank ("a;b", "http://").
  bool comment_cuts_value = false;
};

// Cuts the comment (";" or "//", anywhere, quotes included), trims TAB and SPACE, and splits
// the first word from the rest.
ConfigLine SplitConfigLine(const ShortStr& line);

// Whether a line longer than the 255 bytes read held more of its text past them: anything but
// blanks before a comment starts. It is fed the line's first 255 bytes, then the rest in parts.
class LineRestScan {
 public:
  explicit LineRestScan(const ShortStr& head);
  void Feed(const ShortStr& part);
  bool TextCut() const { return text_cut_ || slash_pending_; }

 private:
  bool done_ = false;
  bool text_cut_ = false;
  bool head_ends_in_slash_ = false;  // "/" at byte 255 and "/" after it open a comment
  bool slash_pending_ = false;       // a "/" past the limit: text, unless another follows
};

// --- Reader ---------------------------------------------------------------------------------

enum ParseResult : uint8_t {
  ParseOk = 0,
  ParseCannotOpen = 1,
  ParseCannotRead = 2,
  ParseAlreadyRead = 3,
  ParseStopped = 4,  // a fatal condition in a line ended the reading there
};

// The names of every file a reader has started, in order; entries are only appended. A hash
// index keeps a tree of N includes at O(N): every include asks Contains before it is listed.
class IncludeList {
 public:
  IncludeList() = default;
  ~IncludeList();
  IncludeList(const IncludeList&) = delete;
  IncludeList& operator=(const IncludeList&) = delete;

  int Count() const { return names_.Count(); }
  ShortStr At(int index) const;  // 0-based
  // The whole name, byte for byte: callers upper-case.
  bool Contains(const ShortStr& name) const;
  void Append(const ShortStr& name);

  // The hash the index files a name under; public so that tests can build names that collide.
  static uint32_t NameHash(const ShortStr& name);

 private:
  // Each name in a block of its own, a length byte before its bytes, so that the index's keys
  // stay where they are as the list grows.
  GrowableArray<uint8_t*> names_;
  ByteKeySet index_;
};

// The deepest nesting of INCLUDE directives that is read: the config is level 0, a file it
// includes level 1. Each level takes a few KiB of stack and, since an including file is kept in
// memory while its include is read, no open file: 64 levels fit the smallest stack of any build
// with room to spare, and are far deeper than any tree of job configs needs. A directive in a
// file at this level stops the reading ("includes are nested too deeply").
inline constexpr int kMostIncludeLevels = 64;

class ConfigReader {
 public:
  ConfigReader();
  virtual ~ConfigReader();
  ConfigReader(const ConfigReader&) = delete;
  ConfigReader& operator=(const ConfigReader&) = delete;

  // Virtual operations in their slot order.
  virtual ParseResult Parse(const ShortStr& name);
  virtual ShortStr CannotOpenMessage(const ShortStr& name);
  virtual ShortStr CannotReadMessage(const ShortStr& name);
  virtual ShortStr CyclicIncludeMessage(const ShortStr& name);
  virtual ShortStr WrongValueMessage(const ShortStr& keyword, const ShortStr& value);
  virtual void Report(const ShortStr& text);
  virtual void ReportWarning(const ShortStr& text);
  // A fatal condition in the line being read. Here it ends the program through Fatal; a
  // descendant that returns ends the reading instead: every Parse under way returns
  // ParseStopped, and the caller decides what the stop means.
  virtual void ReportFatal(const ShortStr& text);
  // True when the keyword is known, whatever its value.
  virtual bool HandleKeyword(const ShortStr& keyword, const ShortStr& value);
  virtual void UnknownKeyword(const ShortStr& keyword, const ShortStr& value);

  void Reset();
  // "FILENAME(LINE): " + text, or the text alone while LineNo is -1.
  ShortStr LocatedText(const ShortStr& text) const;

  ShortStr FileName() const { return file_name_.Value(); }
  int32_t LineNo() const { return line_no_; }
  // True while the line being handled is longer than what was read of it: its value reached the
  // hooks cut, and a keyword that is known must not be used so.
  bool LineCut() const { return line_cut_; }
  // True while the line being handled had its value cut by a comment (ConfigLine).
  bool CommentCut() const { return comment_cut_; }
  int32_t ErrorCount() const { return error_count_; }
  // True once the reading stopped at a directive nested deeper than the reader goes.
  bool NestedTooDeep() const { return nested_too_deep_; }
  const hatchlet::IncludeList& Includes() const { return include_list_; }

 protected:
  // Ends the reading at the line being handled (see ReportFatal).
  void EndReading();
  // Reads includes only `levels` deep (at most kMostIncludeLevels), so that a test with a few
  // files reaches the stop.
  void LimitIncludeLevels(int levels) { most_levels_ = levels; }

 private:
  ParseResult ReadLines(TextFile& file);
  StoredText file_name_;
  int32_t line_no_ = 0;
  int32_t error_count_ = 0;
  bool line_cut_ = false;
  bool comment_cut_ = false;
  bool stopped_ = false;
  bool nested_too_deep_ = false;
  int level_ = 0;  // of the file being read
  int most_levels_ = kMostIncludeLevels;
  StoredText include_keyword_;
  hatchlet::IncludeList include_list_;
};

}  // namespace hatchlet
