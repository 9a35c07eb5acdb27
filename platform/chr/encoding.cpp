// Encoding numbers, names and whole-text conversion through ICU's converters.
#include "platform/chr/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

struct Encoding {
  int number;
  const char* name;     // the name we give it
  const char* icuName;  // the converter that does the work
  const char* alias;    // a further name that ICU files under another converter, or null
};

// UCS-2 reads and writes 16-bit units in the machine's order.
constexpr const char* kMachineUtf16 =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-16LE" : "UTF-16BE";

constexpr Encoding kEncodings[] = {
    {NP_ENC_UTF8, "UTF-8", "UTF-8", nullptr},
    {NP_ENC_UTF16LE, "UTF-16LE", "UTF-16LE", nullptr},
    {NP_ENC_UTF16BE, "UTF-16BE", "UTF-16BE", nullptr},
    {NP_ENC_UTF32LE, "UTF-32LE", "UTF-32LE", nullptr},
    {NP_ENC_UTF32BE, "UTF-32BE", "UTF-32BE", nullptr},
    {NP_ENC_ASCII, "US-ASCII", "US-ASCII", nullptr},
    {NP_ENC_WINDOWS1252, "windows-1252", "windows-1252", nullptr},
    // "UCS-2" and "UTF-16" are one converter in ICU (the one that reads a mark).
    {NP_ENC_UCS2, "UCS-2", kMachineUtf16, "UTF16_PlatformEndian"},
    {NP_ENC_SHIFT_JIS, "Shift_JIS", "Shift_JIS", nullptr},
    {NP_ENC_EUC_JP, "EUC-JP", "EUC-JP", nullptr},
    {NP_ENC_ISO2022_JP, "ISO-2022-JP", "ISO-2022-JP", nullptr},
    {NP_ENC_GB18030, "GB18030", "GB18030", nullptr},
    {NP_ENC_GBK, "GBK", "GBK", nullptr},
    {NP_ENC_BIG5, "Big5", "Big5", nullptr},
    {NP_ENC_EUC_KR, "EUC-KR", "EUC-KR", nullptr},
    {NP_ENC_KOI8_R, "KOI8-R", "KOI8-R", nullptr},
    {NP_ENC_WINDOWS1250, "windows-1250", "windows-1250", nullptr},
    {NP_ENC_WINDOWS1251, "windows-1251", "windows-1251", nullptr},
    {NP_ENC_WINDOWS1253, "windows-1253", "windows-1253", nullptr},
    {NP_ENC_WINDOWS1254, "windows-1254", "windows-1254", nullptr},
    {NP_ENC_ISO8859_2, "ISO-8859-2", "ISO-8859-2", nullptr},
    {NP_ENC_ISO8859_5, "ISO-8859-5", "ISO-8859-5", nullptr},
    {NP_ENC_ISO8859_15, "ISO-8859-15", "ISO-8859-15", nullptr},
    {NP_ENC_LATIN1, "ISO-8859-1", "ISO-8859-1", nullptr},
    {NP_ENC_IBM437, "IBM437", "IBM437", nullptr},
    {NP_ENC_IBM850, "IBM850", "IBM850", nullptr},
};

const Encoding* find(int number) {
  for (const Encoding& e : kEncodings)
    if (e.number == number) return &e;
  return nullptr;
}

// ICU's canonical converter name for a character-set name, or null.
const char* canonical(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  const char* result = ucnv_getAlias(name, 0, &status);
  return U_FAILURE(status) ? nullptr : result;
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first invalid or unmappable sequence.
Converter openStrict(int encoding) {
  const Encoding* e = find(encoding);
  if (e == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(e->icuName, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return U_FAILURE(status) ? nullptr : std::move(c);
}

// Bytes before the first zero code unit of the encoding's width.
std::size_t terminatedSize(const void* text, int unit) {
  const auto* p = static_cast<const unsigned char*>(text);
  std::size_t n = 0;
  for (;; n += static_cast<std::size_t>(unit)) {
    bool zero = true;
    for (int i = 0; i < unit; ++i) zero = zero && p[n + static_cast<std::size_t>(i)] == 0;
    if (zero) return n;
  }
}

int failed(void* destination, int destinationSize) {
  if (destination != nullptr && destinationSize > 0) static_cast<char*>(destination)[0] = '\0';
  return -1;
}

// UTF-32LE before UTF-16LE: its mark begins with the other's.
constexpr np_enc_mark kMarks[] = {
    {NP_ENC_UTF32LE, 4, {0xFF, 0xFE, 0, 0}}, {NP_ENC_UTF32BE, 4, {0, 0, 0xFE, 0xFF}},
    {NP_ENC_UTF8, 3, {0xEF, 0xBB, 0xBF, 0}}, {NP_ENC_UTF16LE, 2, {0xFF, 0xFE, 0, 0}},
    {NP_ENC_UTF16BE, 2, {0xFE, 0xFF, 0, 0}},
};

}  // namespace

const np_enc_mark* np_enc_mark_of(int encoding) {
  if (encoding == NP_ENC_UCS2) {
    encoding = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? NP_ENC_UTF16LE : NP_ENC_UTF16BE;
  }
  for (const np_enc_mark& m : kMarks)
    if (m.encoding == encoding) return &m;
  return nullptr;
}

const np_enc_mark* np_enc_mark_at(const unsigned char* bytes, int length) {
  for (const np_enc_mark& m : kMarks)
    if (length >= m.length && std::memcmp(bytes, m.bytes, static_cast<std::size_t>(m.length)) == 0)
      return &m;
  return nullptr;
}

int np_uchar_getenc(const char* name) {
  if (name == nullptr || name[0] == '\0') return -1;
  const char* wanted = canonical(name);
  if (wanted == nullptr) return -1;
  for (const Encoding& e : kEncodings) {
    // UCS-2 answers to ICU's own UTF-16 names only, not to the byte-order forms.
    const char* own = canonical(e.alias != nullptr ? e.alias : e.icuName);
    if (own != nullptr && std::strcmp(own, wanted) == 0) return e.number;
    if (e.number == NP_ENC_UCS2 && std::strcmp(wanted, "UTF-16") == 0) return e.number;
  }
  return -1;
}

const char* np_uchar_encname(int encoding) {
  const Encoding* e = find(encoding);
  return e == nullptr ? nullptr : e->name;
}

const char* np_uchar_icuname(int encoding) {
  const Encoding* e = find(encoding);
  return e == nullptr ? nullptr : e->icuName;
}

int np_uchar_unitsize(int encoding) {
  switch (encoding) {
    case NP_ENC_UTF16LE:
    case NP_ENC_UTF16BE:
    case NP_ENC_UCS2:
      return 2;
    case NP_ENC_UTF32LE:
    case NP_ENC_UTF32BE:
      return 4;
    default:
      return 1;
  }
}

namespace {

int encode(int encoding, const void* source, void* destination, int destinationSize) {
  if (source == nullptr || destination == nullptr || destinationSize <= 0) {
    return failed(destination, destinationSize);
  }
  const Converter converter = openStrict(encoding);
  if (converter == nullptr) return failed(destination, destinationSize);
  const std::size_t bytes = terminatedSize(source, np_uchar_unitsize(encoding));
  if (bytes > INT32_MAX / 2) return failed(destination, destinationSize);
  std::u16string units(bytes * 2 + 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t count =
      ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                    static_cast<const char*>(source), static_cast<int32_t>(bytes), &status);
  if (U_FAILURE(status)) return failed(destination, destinationSize);
  int32_t length = 0;
  u_strToUTF8(static_cast<char*>(destination), destinationSize - 1, &length, units.data(), count,
              &status);
  if (U_FAILURE(status) || length >= destinationSize) return failed(destination, destinationSize);
  static_cast<char*>(destination)[length] = '\0';
  return length;
}

int decode(int encoding, const char* source, void* destination, int destinationSize) {
  const int unit = np_uchar_unitsize(encoding);
  if (source == nullptr || destination == nullptr || destinationSize < unit) {
    return failed(destination, destinationSize);
  }
  const Converter converter = openStrict(encoding);
  if (converter == nullptr) return failed(destination, destinationSize);
  const std::size_t bytes = std::strlen(source);
  if (bytes > INT32_MAX / 2) return failed(destination, destinationSize);
  std::u16string units(bytes + 1, u'\0');
  int32_t count = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &count, source,
                static_cast<int32_t>(bytes), &status);
  if (U_FAILURE(status)) return failed(destination, destinationSize);
  const int capacity = destinationSize - unit;
  const int32_t length = ucnv_fromUChars(converter.get(), static_cast<char*>(destination), capacity,
                                         units.data(), count, &status);
  if (U_FAILURE(status) || length > capacity) {
    std::memset(destination, 0, static_cast<std::size_t>(unit));
    return -1;
  }
  std::memset(static_cast<char*>(destination) + length, 0, static_cast<std::size_t>(unit));
  return length;
}

}  // namespace

int np_uchar_encode(int encoding, const void* source, void* destination, int destinationSize) {
  try {
    return encode(encoding, source, destination, destinationSize);
  } catch (const std::bad_alloc&) {
    return failed(destination, destinationSize);
  }
}

int np_uchar_decode(int encoding, const char* source, void* destination, int destinationSize) {
  try {
    return decode(encoding, source, destination, destinationSize);
  } catch (const std::bad_alloc&) {
    return failed(destination, destinationSize);
  }
}
