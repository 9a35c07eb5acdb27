/// @file
/// UTF-8 <-> UCS-2 conversion and unique identifiers.
///
/// The converters keep their texts in memory-pool buffers. Supplementary characters become
/// surrogate pairs and back; invalid UTF-8 and unpaired surrogates become U+FFFD. Objects
/// handed out by the library (QzbString::asUCS2) are given back with release(). Copies and
/// assignments copy the texts, so no two converters share a buffer; a copy that cannot get
/// memory is left empty.
///
/// Example:
/// @code
/// QzUtf8ToUC wide;
/// wide.set("Köln");                 // UTF-16 units in wide.ucString()
/// QzUCToUtf8 back;
/// back.set(wide.bufLength() - 1);
/// std::copy_n(wide.ucString(), wide.bufLength() - 1, back.ucString());
/// const char* text = back.utf8String();  // "Köln"
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// UCS-2 in, UTF-8 out: set(length), write the units into ucString(), then read
/// utf8String().
class QZB_EXPORT QzUCToUtf8 {
 public:
  QzUCToUtf8() = default;
  /// Copies the other's texts.
  QzUCToUtf8(const QzUCToUtf8& other);
  ~QzUCToUtf8();
  /// Replaces both texts by copies of the other's.
  QzUCToUtf8& operator=(const QzUCToUtf8& other);

  /// Discards both texts and makes room for `length` units and a terminator (written at
  /// unit `length`). Length 0 keeps no buffer. False, with no buffer, on lack of memory or
  /// a negative length.
  bool set(int length);
  /// The UCS-2 buffer the caller fills after set(); null when there is none.
  unsigned short* ucString() { return ucs2_; }
  /// The UTF-8 form of the UCS-2 text up to its first 0 unit ("" without a UCS-2 buffer),
  /// terminated; made on the first call and kept (set() discards it). Null on lack of
  /// memory.
  char* utf8String();
  /// Units the caller stores (terminator not counted), and twice that.
  ///@{
  int bufLength() const { return length_; }
  int bufLengthBytes() const { return 2 * length_; }
  ///@}
  /// Frees the buffers and deletes the object (for objects made with new).
  void release();

 private:
  void clear();

  unsigned short* ucs2_ = nullptr;
  char* utf8_ = nullptr;
  int length_ = 0;
};

/// UTF-8 in, UCS-2 out.
class QZB_EXPORT QzUtf8ToUC {
 public:
  QzUtf8ToUC() = default;
  /// Copies the other's text.
  QzUtf8ToUC(const QzUtf8ToUC& other);
  ~QzUtf8ToUC();
  /// Replaces the text by a copy of the other's.
  QzUtf8ToUC& operator=(const QzUtf8ToUC& other);

  /// Converts a terminated text; a null text leaves the object empty. False, with the
  /// object empty, on lack of memory.
  bool set(const char* text);
  /// The terminated UCS-2 text; null when empty.
  unsigned short* ucString() { return ucs2_; }
  /// Units including the terminator (0 when empty), and twice that.
  ///@{
  int bufLength() const { return length_; }
  int bufLengthBytes() const { return 2 * length_; }
  ///@}
  /// Frees the buffer and deletes the object; gives back the result of QzbString::asUCS2.
  void release();

 private:
  void clear();

  int length_ = 0;
  unsigned short* ucs2_ = nullptr;
};

/// Convert a terminated text into a caller's buffer, always terminated when the size is at
/// least 1. A text that does not fit is cut after the last whole character that fits with
/// the terminator.
///@{
QZB_EXPORT void convertUCToUtf8(unsigned short* text, char* buffer, int bufferSize);
QZB_EXPORT void convertUtf8ToUC(char* text, unsigned short* buffer, int bufferUnits);
///@}

/// The byte offset of the first invalid UTF-8 sequence in a terminated text (overlong forms,
/// surrogates, values above U+10FFFF, stray or missing continuation bytes), -1 when the text
/// is valid or null. The library itself takes such bytes as one character each; this lets a
/// caller refuse them instead.
QZB_EXPORT int64 qzbUtf8InvalidOffset(const char* text);

/// A new identifier text of at most 19 characters, unique within the process and
/// practically unique across processes; empty if none could be had, null on lack of memory.
QZB_EXPORT QzbString qzbGetUUID();
