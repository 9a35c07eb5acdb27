/// @file
/// Text files in any encoding (QzbTxtFile) and fixed-width record files (QzbTxtFileFW).
///
/// Encodings are the numbers of QzbEncoding, options the bits of QzbTxtFileOption; the
/// functions take them as int, so a plain number is accepted too.
///
/// Example:
/// @code
/// QzbTxtFile file;
/// if (file.open("names.txt", QzbTxtFile::Read, QzbEncodingDetect, QzbTxtFileSkipMark)) {
///   char line[1024];
///   while (file.readln(line, sizeof line, nullptr) >= 0) { /* UTF-8 text */ }
///   file.close();
/// }
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// The encoding numbers of text and record files (the numbers of the platform's character
/// services): what open takes and getencoding gives, and what qzbEncodingFromName and
/// qzbEncodingName translate.
enum QzbEncoding : int {
  /// Opening: the encoding of a byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE) at the
  /// start of the file, otherwise UTF-8.
  QzbEncodingDetect = -1,
  QzbEncodingUtf8 = 1,          ///< UTF-8
  QzbEncodingUtf16LE = 2,       ///< UTF-16, little-endian
  QzbEncodingUtf16BE = 3,       ///< UTF-16, big-endian
  QzbEncodingUtf32LE = 4,       ///< UTF-32, little-endian
  QzbEncodingUtf32BE = 5,       ///< UTF-32, big-endian
  QzbEncodingAscii = 6,         ///< US-ASCII
  QzbEncodingWindows1252 = 7,   ///< windows-1252
  QzbEncodingUcs2 = 8,          ///< UCS-2: UTF-16 in the machine's byte order
  QzbEncodingShiftJis = 9,      ///< Shift_JIS
  QzbEncodingEucJp = 10,        ///< EUC-JP
  QzbEncodingIso2022Jp = 11,    ///< ISO-2022-JP
  QzbEncodingGb18030 = 12,      ///< GB18030
  QzbEncodingGbk = 13,          ///< GBK
  QzbEncodingBig5 = 14,         ///< Big5
  QzbEncodingEucKr = 15,        ///< EUC-KR
  QzbEncodingKoi8R = 16,        ///< KOI8-R
  QzbEncodingWindows1250 = 17,  ///< windows-1250
  QzbEncodingWindows1251 = 18,  ///< windows-1251
  QzbEncodingWindows1253 = 19,  ///< windows-1253
  QzbEncodingWindows1254 = 20,  ///< windows-1254
  QzbEncodingIso8859_2 = 21,    ///< ISO-8859-2
  QzbEncodingIso8859_5 = 22,    ///< ISO-8859-5
  QzbEncodingIso8859_15 = 23,   ///< ISO-8859-15
  QzbEncodingLatin1 = 24,       ///< ISO-8859-1
  QzbEncodingIbm437 = 25,       ///< IBM437
  QzbEncodingIbm850 = 26,       ///< IBM850
};

/// Option bits of QzbTxtFile::open and QzbTxtFileFW::open.
enum QzbTxtFileOption : int {
  /// Reading: a byte-order mark of the encoding at the start is skipped (record positions
  /// of QzbTxtFileFW then do not count it).
  QzbTxtFileSkipMark = 1,
  /// Writing: a file that is empty when opened starts with the encoding's byte-order mark.
  QzbTxtFileWriteMark = 2,
  /// Opening: a path that is not a regular file (a device such as /dev/zero, a FIFO) is
  /// refused, for readers that need a file of a known, finite size.
  QzbTxtFileRegularOnly = 4,
  /// Reading lines: readln fails (-1, with an error text naming the file and the limit)
  /// once the line it reads is longer than QzbTxtFileLineLimitBytes, for readers that keep
  /// whole lines in memory.
  QzbTxtFileLineLimit = 8,
  /// Replace: a file that does not exist yet is made readable and writable by its owner
  /// only (mode 0600), not as the umask allows; an existing file keeps its mode.
  QzbTxtFilePrivate = 16,
};

/// The longest line that a file opened with QzbTxtFileLineLimit may hold: 64 MiB of text.
constexpr int QzbTxtFileLineLimitBytes = 64 << 20;

/// A text file read and written as UTF-8 whatever its encoding. Line ends LF, CRLF and CR
/// all end a line on reading; writeln writes LF. Not for use by several threads at once.
class QZB_EXPORT QzbTxtFile {
 public:
  /// How open opens the file.
  enum Mode : int {
    Read = 0,    ///< read an existing file
    Write = 1,   ///< empty the file (creating it) and write
    Append = 2,  ///< keep the contents (creating the file) and write behind them
    /// Write a new file that takes the path's place whole when close succeeds: until then,
    /// and for good when a write fails or the object is destroyed without close, the path
    /// keeps its old contents. A symbolic link is followed and stays a link; an existing
    /// file keeps its mode, owner and group; a file that may not be written is refused.
    Replace = 3,
  };

  QzbTxtFile();                                       ///< A closed file.
  QzbTxtFile(const QzbTxtFile&) = delete;             ///< Not copyable.
  QzbTxtFile& operator=(const QzbTxtFile&) = delete;  ///< Not copyable.
  /// Closes an open file; a Replace file not yet closed is given up.
  virtual ~QzbTxtFile();

  /// Opens the file in `mode` (see Mode), closing one that is open first; `encoding` is a
  /// QzbEncoding, `options` QzbTxtFileOption bits.
  bool open(const char* path, Mode mode, int encoding, int options);
  /// Opens the process's standard input (Read) or standard output (Write and Append both
  /// write at its end, sharing its position) as open would a file; closing leaves the
  /// stream open. Replace is refused.
  bool openStandard(Mode mode, int encoding, int options);
  /// True also when nothing was open; false when text still buffered could not be written
  /// or a replacement could not take the path's place (the error text then says why; the
  /// file is closed all the same).
  bool close();
  /// Up to `size` bytes of text (whole characters, line ends as "\n"); the count, 0 at the
  /// end, or -1.
  int read(char* buffer, unsigned int size);
  /// One line without its line end, or the part of it that fits in size - 1 bytes,
  /// terminated; the count, -2 at the end, -1 on error. *complete (when given) is true when
  /// the line end was read.
  int readln(char* buffer, unsigned int size, bool* complete);
  /// Writes a terminated text.
  bool write(const char* text);
  /// Writes `length` bytes of `text`.
  bool write(const char* text, int length);
  /// Writes a terminated text and a line end.
  bool writeln(const char* text);
  /// Skips `count` characters (a line end is one); the bytes of text skipped, or -1.
  int skip(int count);
  /// Skips the rest of the line and its line end; the bytes skipped, or -1.
  int skipline();
  /// Back to the first character of the text; 0, or -1 when not open.
  int rewind();
  /// The size in bytes of the open file on disk (the full 64 bits); 0 when not open or
  /// unknown.
  int64 size();
  /// The sum of the counts of the reads, writes and skips since opening or rewinding.
  int64 tell();
  /// The encoding of the open file (a QzbEncoding); -1 when not open.
  int getencoding();
  /// The text of the last failure.
  QzbString getErrorMessage();
  /// The byte offset in the file of the invalid sequence that made the last readln fail,
  /// or -1 when it failed for another reason or has not failed.
  int64 getErrorOffset();
  /// How many bytes of the file reading has taken in (the conversion reads a little ahead
  /// of the text returned): progress in the file's own bytes, to show against size().
  int64 getFilePosition();
  /// The temporary file that a Replace file is written to until close puts it in place (a
  /// null string otherwise), for a program that must remove it when it is killed.
  QzbString getTemporaryPath();

 private:
  struct State;
  State* state_;
  QzbString errorText_;
};

/// A file of fixed-width records, read and written as raw bytes, whose text is in the
/// encoding found when it was opened; encode and decode convert between that encoding and
/// UTF-8. With QzbTxtFileSkipMark or QzbTxtFileWriteMark a byte-order mark at the start is skipped
/// and record positions do not count it. Not for use by several threads at once.
class QZB_EXPORT QzbTxtFileFW {
 public:
  /// How open() opens the file.
  enum Mode { Read = 0, Write = 1, Append = 2 };

  QzbTxtFileFW();
  QzbTxtFileFW(const QzbTxtFileFW&) = delete;
  QzbTxtFileFW& operator=(const QzbTxtFileFW&) = delete;
  virtual ~QzbTxtFileFW();

  /// Opens the file, closing one that is open first; with encoding 0 the encoding is found from its
  /// byte-order mark.
  bool open(const char* path, Mode mode, int encoding, int options);
  /// Closes the file; true also when nothing was open.
  bool close();
  /// Up to `size` raw bytes, bytes given back by unread first; the count (0 at the end),
  /// or -1.
  int read(char* buffer, unsigned int size);
  /// Writes `length` raw bytes.
  bool write(const char* data, int length);
  /// Positions at the start of record `record` (from 0) of `length` bytes.
  bool recseek(int record, int length);
  /// Gives `length` bytes back in front of the read position; the last given come first.
  bool unread(const char* data, unsigned int length);
  /// Converts the terminated text `in` from UTF-8 into the file's encoding (encode) or back
  /// (decode), terminated; the bytes written, or -1.
  ///@{
  int encode(char* out, int outSize, const char* in);
  int decode(char* out, int outSize, const char* in);
  ///@}
  /// The size in bytes of the open file on disk; 0 when not open.
  int64 size();
  /// The read or write position in bytes, not counting a skipped byte-order mark.
  int64 tell();
  /// The encoding of the open file (a QzbEncoding value).
  int getencoding();
  /// The reason of the last failure; null when there is none.
  QzbString getErrorMessage();

 private:
  struct State;
  State* state_;
  QzbString errorText_;
};

/// The encoding number of a character-set name (any of ICU's aliases, in any letter case),
/// -1 when it is none of the encodings the files know.
QZB_EXPORT int qzbEncodingFromName(const char* name);
/// The name of an encoding number ("UTF-8", "UTF-16LE", "windows-1252", ...), or null.
QZB_EXPORT const char* qzbEncodingName(int encoding);
