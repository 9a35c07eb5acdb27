// Text files in any encoding (QzbTxtFile) and fixed-width record files (QzbTxtFileFW).
//
// Encodings are the numbers of the platform's character services: -1 finds the encoding
// from a byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE), otherwise takes UTF-8;
// 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE, 4 UTF-32LE, 5 UTF-32BE, 6 US-ASCII, 7 windows-1252,
// 8 UCS-2 (UTF-16 in the machine's order), 9 Shift_JIS, 24 ISO-8859-1, and more (see
// platform/chr/encoding.h). Option bits: 1 skips a byte-order mark of the encoding when
// reading, 2 starts a new, empty file with the encoding's mark when writing.
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

// A text file read and written as UTF-8 whatever its encoding. Line ends LF, CRLF and CR
// all end a line on reading; writeln writes LF. Not for use by several threads at once.
class QZB_EXPORT QzbTxtFile {
 public:
  enum Mode { Read = 0, Write = 1, Append = 2 };

  QzbTxtFile();
  QzbTxtFile(const QzbTxtFile&) = delete;
  QzbTxtFile& operator=(const QzbTxtFile&) = delete;
  virtual ~QzbTxtFile();

  // Opens the file, closing one that is open first. Write empties the file (creating it),
  // Append keeps its contents and writes behind them.
  bool open(const char* path, Mode mode, int encoding, int options);
  // True also when nothing was open; false when text still buffered could not be written
  // (the error text then says why; the file is closed all the same).
  bool close();
  // Up to `size` bytes of text (whole characters, line ends as "\n"); the count, 0 at the
  // end, or -1.
  int read(char* buffer, unsigned int size);
  // One line without its line end, or the part of it that fits in size - 1 bytes,
  // terminated; the count, -2 at the end, -1 on error. *complete (when given) is true when
  // the line end was read.
  int readln(char* buffer, unsigned int size, bool* complete);
  bool write(const char* text);
  bool write(const char* text, int length);
  bool writeln(const char* text);
  // Skips `count` characters (a line end is one); the bytes of text skipped, or -1.
  int skip(int count);
  // Skips the rest of the line and its line end; the bytes skipped, or -1.
  int skipline();
  // Back to the first character of the text; 0, or -1 when not open.
  int rewind();
  // The size in bytes of the open file on disk (the full 64 bits); 0 when not open or
  // unknown.
  int64 size();
  // The sum of the counts of the reads, writes and skips since opening or rewinding.
  int64 tell();
  int getencoding();
  QzbString getErrorMessage();
  // The byte offset in the file of the invalid sequence that made the last readln fail,
  // or -1 when it failed for another reason or has not failed.
  int64 getErrorOffset();

 private:
  struct State;
  State* state_;
  QzbString errorText_;
};

// A file of fixed-width records, read and written as raw bytes, whose text is in the
// encoding found when it was opened; encode and decode convert between that encoding and
// UTF-8. With option bits 1 or 2 a byte-order mark at the start is skipped and record
// positions do not count it. Not for use by several threads at once.
class QZB_EXPORT QzbTxtFileFW {
 public:
  enum Mode { Read = 0, Write = 1, Append = 2 };

  QzbTxtFileFW();
  QzbTxtFileFW(const QzbTxtFileFW&) = delete;
  QzbTxtFileFW& operator=(const QzbTxtFileFW&) = delete;
  virtual ~QzbTxtFileFW();

  bool open(const char* path, Mode mode, int encoding, int options);
  bool close();
  // Up to `size` raw bytes, bytes given back by unread first; the count (0 at the end),
  // or -1.
  int read(char* buffer, unsigned int size);
  bool write(const char* data, int length);
  // Positions at the start of record `record` (from 0) of `length` bytes.
  bool recseek(int record, int length);
  // Gives `length` bytes back in front of the read position; the last given come first.
  bool unread(const char* data, unsigned int length);
  // Converts the terminated text `in` from UTF-8 into the file's encoding (encode) or back
  // (decode), terminated; the bytes written, or -1.
  int encode(char* out, int outSize, const char* in);
  int decode(char* out, int outSize, const char* in);
  int64 size();
  int64 tell();
  int getencoding();
  QzbString getErrorMessage();

 private:
  struct State;
  State* state_;
  QzbString errorText_;
};

// The encoding number of a character-set name (any of ICU's aliases, in any letter case),
// -1 when it is none of the encodings the files know.
QZB_EXPORT int qzbEncodingFromName(const char* name);
// The name of an encoding number ("UTF-8", "UTF-16LE", "windows-1252", ...), or null.
QZB_EXPORT const char* qzbEncodingName(int encoding);
