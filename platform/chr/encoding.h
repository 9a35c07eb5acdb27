// Character encodings: the numbers the character and file services use for them, their
// names (through ICU's alias table) and conversion between them and UTF-8, the library's
// text encoding.
#pragma once

// Encoding numbers. UCS-2 is 8: in np_uchar_encode/decode, 16-bit units in the machine's
// byte order (as wide texts hold them, surrogate pairs allowed); in a file, UTF-16 in the
// machine's byte order (little-endian here). NP_ENC_LATIN1 (24) is also what a caller
// takes when a character-set name is not recognised: every byte maps to a character.
enum : int {
  NP_ENC_DETECT = -1,  // text files: from a byte-order mark, otherwise UTF-8
  NP_ENC_UTF8 = 1,
  NP_ENC_UTF16LE = 2,
  NP_ENC_UTF16BE = 3,
  NP_ENC_UTF32LE = 4,
  NP_ENC_UTF32BE = 5,
  NP_ENC_ASCII = 6,
  NP_ENC_WINDOWS1252 = 7,
  NP_ENC_UCS2 = 8,
  NP_ENC_SHIFT_JIS = 9,
  NP_ENC_EUC_JP = 10,
  NP_ENC_ISO2022_JP = 11,
  NP_ENC_GB18030 = 12,
  NP_ENC_GBK = 13,
  NP_ENC_BIG5 = 14,
  NP_ENC_EUC_KR = 15,
  NP_ENC_KOI8_R = 16,
  NP_ENC_WINDOWS1250 = 17,
  NP_ENC_WINDOWS1251 = 18,
  NP_ENC_WINDOWS1253 = 19,
  NP_ENC_WINDOWS1254 = 20,
  NP_ENC_ISO8859_2 = 21,
  NP_ENC_ISO8859_5 = 22,
  NP_ENC_ISO8859_15 = 23,
  NP_ENC_LATIN1 = 24,
  NP_ENC_IBM437 = 25,
  NP_ENC_IBM850 = 26,
};

// A byte-order mark: the bytes that begin a text in that encoding.
struct np_enc_mark {
  int encoding;
  int length;
  unsigned char bytes[4];
};
// The mark of an encoding (UCS-2: UTF-16 in the machine's byte order); null for an
// encoding without one.
const np_enc_mark* np_enc_mark_of(int encoding);
// The mark at the start of `length` bytes, the longer one where two begin alike (UTF-32LE
// before UTF-16LE); null when they begin with none.
const np_enc_mark* np_enc_mark_at(const unsigned char* bytes, int length);

// The encoding number of a character-set name, by any of ICU's aliases in any letter case
// ("utf8", "UTF-8", "latin1", "ISO-8859-1", "cp1252", "SJIS", "ANSI_X3.4-1968"); -1 when
// the name is null or none of the encodings above.
int np_uchar_getenc(const char* name);
// The canonical name of an encoding number ("UTF-8", "UTF-16LE", "windows-1252", ...);
// null for an unknown number.
const char* np_uchar_encname(int encoding);
// The ICU converter name behind an encoding number (for the text layer); null if unknown.
const char* np_uchar_icuname(int encoding);
// Bytes of one code unit: 2 for the UTF-16 forms and UCS-2, 4 for UTF-32, 1 otherwise.
int np_uchar_unitsize(int encoding);

// Converts a terminated text in `encoding` (terminated by a zero code unit of the
// encoding's width) into terminated UTF-8 (encode), or terminated UTF-8 into the encoding
// (decode, terminated by a zero unit). Returns the bytes written without the terminator;
// -1 for an unknown encoding, a null argument, an invalid sequence in the source, a
// character that the target cannot represent, or a destination too small (it then holds
// an empty text, when it can hold a terminator).
int np_uchar_encode(int encoding, const void* source, void* destination, int destinationSize);
int np_uchar_decode(int encoding, const char* source, void* destination, int destinationSize);
