// Text files over the binary file services. Reading keeps a window of checked UTF-8 text:
// for UTF-8 files the window is the file's bytes themselves, for other encodings the
// output of an ICU converter. Writing collects encoded bytes in a buffer.
#include "platform/fio/fio_text.h"

#include <immintrin.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/chr/encoding.h"
#include "platform/chr/uchar.h"
#include "platform/fio/fio_file.h"
#include "platform/fio/fio_replace.h"

namespace {

constexpr int kRawSize = 64 * 1024;
constexpr int kPivotUnits = 16 * 1024;
// UTF-8 from one pivot of UTF-16 units takes at most three bytes a unit.
constexpr int kTextSize = 4 * kPivotUnits;
constexpr int kWindowSize = kRawSize > kTextSize ? kRawSize : kTextSize;
constexpr int kWriteSize = 64 * 1024;
// Modes of a new file that replaces a missing one (less the umask).
constexpr int kSharedMode = 0666;
constexpr int kPrivateMode = 0600;

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

}  // namespace

int np_fio_text_write_piece = kPivotUnits;

struct np_fio_text {
  np_fio_file* file = nullptr;
  np_fio_replacement* replacement = nullptr;  // owns `file` when set
  int encoding = NP_ENC_UTF8;
  bool lineLimit = false;
  std::int64_t lineLength = 0;  // bytes of the current line delivered so far
  int error = 0;
  std::int64_t errorPosition = -1;
  std::int64_t markLength = 0;
  std::unique_ptr<UConverter, ConverterCloser> converter;  // null for UTF-8

  // Reading. The window [cur, end) of `window` is checked text ready to deliver; for UTF-8
  // files [end, filled) holds file bytes not yet checked (a sequence cut by the buffer).
  std::unique_ptr<char[]> window;
  int cur = 0;
  int end = 0;
  int filled = 0;
  std::int64_t windowOffset = 0;  // file offset of window[0] (UTF-8 files)
  bool fileEnded = false;         // no more bytes come from the file
  bool textEnded = false;         // nor from the converter
  bool invalidAhead = false;      // the text stops at an invalid sequence at `end`
  bool skipLineFeed = false;      // the last line end was a CR: a LF after it belongs to it
  bool reading = false;
  // Bit i set: window[i] is a CR or LF, for i below end.
  std::unique_ptr<std::uint64_t[]> lineEnds;
  // Other encodings: file bytes [rawBegin, rawEnd) of `raw`, UTF-16 in between.
  std::unique_ptr<char[]> raw;
  int rawBegin = 0;
  int rawEnd = 0;
  std::int64_t rawOffset = 0;  // file offset of raw[0]
  // The last bytes before raw[0] in the file (as many as `history` holds or there are),
  // for finding the place of an invalid sequence that began in the previous read.
  unsigned char history[32] = {};
  int historyLength = 0;
  std::int64_t invalidPosition = 0;  // file offset of the sequence that invalidAhead means
  std::unique_ptr<UChar[]> pivot;
  int carried = 0;  // a lead surrogate kept at pivot[0] for the next piece

  // Writing. After a failed write the file lacks text: every later write fails, and so
  // does the close.
  std::string out;
  int writeError = 0;
};

namespace {

// The CRs and LFs of the 64 bytes at p as the bits of a word.
inline std::uint64_t lineEndsSse2(const char* p) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  std::uint64_t word = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    word |= static_cast<std::uint64_t>(static_cast<unsigned int>(mask)) << (16 * part);
  }
  return word;
}

__attribute__((target("avx2"))) inline std::uint64_t lineEndsAvx2(const char* p) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto lowMask = static_cast<unsigned int>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(low, cr))));
  const auto highMask = static_cast<unsigned int>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(high, lf), _mm256_cmpeq_epi8(high, cr))));
  return lowMask | static_cast<std::uint64_t>(highMask) << 32;
}

template <std::uint64_t (*LineEnds)(const char*)>
void markLineEndsWith(const char* w, int end, std::uint64_t* bits) {
  int i = 0;
  for (; end - i >= 64; i += 64) bits[i / 64] = LineEnds(w + i);
  std::uint64_t word = 0;
  for (int j = i; j < end; ++j)
    if (w[j] == '\n' || w[j] == '\r') word |= std::uint64_t{1} << (j - i);
  bits[i / 64] = word;
}

// Marks the CRs and LFs of window[0, end) in the bitmap, 64 bytes a word.
void markLineEnds(np_fio_text* f) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    markLineEndsWith<lineEndsAvx2>(f->window.get(), f->end, f->lineEnds.get());
  } else {
    markLineEndsWith<lineEndsSse2>(f->window.get(), f->end, f->lineEnds.get());
  }
}

// The first line end (CR or LF) in [p, limit) of the window, or limit.
inline const char* findLineEnd(np_fio_text* f, const char* p, const char* limit) {
  const char* w = f->window.get();
  const auto from = static_cast<unsigned int>(p - w);
  const auto to = static_cast<unsigned int>(limit - w);
  const std::uint64_t* bits = f->lineEnds.get();
  unsigned int index = from / 64;
  std::uint64_t word = bits[index] >> (from % 64);
  unsigned int at = from;
  while (word == 0) {
    if (++index * 64 >= to) return limit;
    word = bits[index];
    at = index * 64;
  }
  at += static_cast<unsigned int>(__builtin_ctzll(word));
  return at < to ? w + at : limit;
}

int fail(np_fio_text* f, int error) {
  f->error = error;
  f->errorPosition = -1;
  return -1;
}

int failFile(np_fio_text* f) {
  return fail(f, np_fio_geterr(f->file));
}

int invalidAt(np_fio_text* f, std::int64_t position) {
  f->error = NP_FIO_TEXT_EILSEQ;
  f->errorPosition = position;
  return -1;
}

bool flush(np_fio_text* f) {
  if (f->out.empty()) return true;
  const std::int64_t put =
      np_fio_putb(f->file, f->out.data(), static_cast<std::int64_t>(f->out.size()));
  f->out.clear();
  if (put < 0) {
    failFile(f);
    f->writeError = f->error;
    return false;
  }
  return true;
}

void resetReading(np_fio_text* f) {
  f->cur = f->end = f->filled = 0;
  f->lineLength = 0;
  f->rawBegin = f->rawEnd = 0;
  f->historyLength = 0;
  f->carried = 0;
  f->fileEnded = f->textEnded = f->invalidAhead = f->skipLineFeed = false;
  f->reading = false;
  if (f->converter != nullptr) ucnv_resetToUnicode(f->converter.get());
}

// UTF-8 file: more file bytes into the window, checked. Returns the bytes ready, 0 at the
// end of the text, -1 on error.
int fillUtf8(np_fio_text* f) {
  char* w = f->window.get();
  for (;;) {
    if (f->cur < f->end) return f->end - f->cur;
    if (f->invalidAhead) return invalidAt(f, f->windowOffset + f->end);
    if (f->fileEnded) {
      if (f->end < f->filled) return invalidAt(f, f->windowOffset + f->end);
      return 0;
    }
    // Keep the unchecked tail, read behind it.
    const int tail = f->filled - f->cur;
    std::memmove(w, w + f->cur, static_cast<std::size_t>(tail));
    f->windowOffset += f->cur;
    f->cur = f->end = 0;
    f->filled = tail;
    const std::int64_t got = np_fio_getb(f->file, w + tail, kRawSize - tail);
    if (got < 0) return failFile(f);
    if (got == 0) f->fileEnded = true;
    f->filled += static_cast<int>(got);
    const long valid = np_uchar_validlength(w, f->filled);
    f->end = static_cast<int>(valid);
    markLineEnds(f);
    // A sequence cut by the buffer's end is completed by the next read; any other stop is
    // an invalid sequence.
    if (f->end < f->filled && (f->fileEnded || f->filled - f->end >= 4)) f->invalidAhead = true;
  }
}

// Keeps the last bytes of the raw buffer before it is read into again.
void keepHistory(np_fio_text* f) {
  const int size = static_cast<int>(sizeof f->history);
  const int fromRaw = std::min(f->rawEnd, size);
  const int fromOld = std::min(f->historyLength, size - fromRaw);
  std::memmove(f->history, f->history + f->historyLength - fromOld,
               static_cast<std::size_t>(fromOld));
  std::memcpy(f->history + fromOld, f->raw.get() + f->rawEnd - fromRaw,
              static_cast<std::size_t>(fromRaw));
  f->historyLength = fromOld + fromRaw;
}

// The file offset of the invalid sequence that the converter stopped at in a call that
// began at raw[callBegin] holding `held` bytes of earlier input. Where the converter held
// bytes across reads its own account of the place is unreliable, so the bytes from the
// last character boundary on are converted again in one piece by a fresh converter.
std::int64_t invalidPlace(np_fio_text* f, int callBegin, int held) {
  const std::int64_t callOffset = f->rawOffset + callBegin;
  std::string bytes;
  if (held > callBegin) {
    const int fromHistory = held - callBegin;
    if (fromHistory > f->historyLength) return callOffset;
    bytes.assign(reinterpret_cast<const char*>(f->history) + f->historyLength - fromHistory,
                 static_cast<std::size_t>(fromHistory));
    bytes.append(f->raw.get(), static_cast<std::size_t>(f->rawEnd));
  } else {
    bytes.assign(f->raw.get() + callBegin - held,
                 static_cast<std::size_t>(f->rawEnd - callBegin + held));
  }
  const std::int64_t start = callOffset - held;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> fresh(
      ucnv_open(np_uchar_icuname(f->encoding), &status));
  if (U_FAILURE(status)) return start;
  ucnv_setToUCallBack(fresh.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::u16string units(2 * bytes.size() + 4, u'\0');
  UChar* target = units.data();
  const char* source = bytes.data();
  ucnv_toUnicode(fresh.get(), &target, units.data() + units.size(), &source,
                 bytes.data() + bytes.size(), nullptr, f->fileEnded, &status);
  if (!U_FAILURE(status) || status == U_BUFFER_OVERFLOW_ERROR) return start;
  char invalid[32];
  int8_t length = sizeof invalid;
  UErrorCode ignored = U_ZERO_ERROR;
  ucnv_getInvalidChars(fresh.get(), invalid, &length, &ignored);
  return start + (source - bytes.data()) - length;
}

// Other encodings: file bytes through the converter into the window.
int fillConverted(np_fio_text* f) {
  char* w = f->window.get();
  UChar* pivot = f->pivot.get();
  if (f->cur < f->end) return f->end - f->cur;
  f->cur = f->end = 0;
  while (f->end == 0) {
    if (f->invalidAhead) return invalidAt(f, f->invalidPosition);
    if (f->textEnded) return 0;
    if (f->rawBegin == f->rawEnd && !f->fileEnded) {
      keepHistory(f);
      f->rawOffset += f->rawEnd;
      f->rawBegin = f->rawEnd = 0;
      const std::int64_t got = np_fio_getb(f->file, f->raw.get(), kRawSize);
      if (got < 0) return failFile(f);
      if (got == 0) f->fileEnded = true;
      f->rawEnd = static_cast<int>(got);
    }
    UChar* target = pivot + f->carried;
    const int callBegin = f->rawBegin;
    UErrorCode ignored = U_ZERO_ERROR;
    const int32_t heldBefore = ucnv_toUCountPending(f->converter.get(), &ignored);
    const char* source = f->raw.get() + f->rawBegin;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(f->converter.get(), &target, pivot + kPivotUnits, &source,
                   f->raw.get() + f->rawEnd, nullptr, f->fileEnded, &status);
    f->rawBegin = static_cast<int>(source - f->raw.get());
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
      f->invalidAhead = true;
      f->invalidPosition = invalidPlace(f, callBegin, heldBefore > 0 ? heldBefore : 0);
    } else if (f->fileEnded && f->rawBegin == f->rawEnd && status != U_BUFFER_OVERFLOW_ERROR) {
      f->textEnded = true;
    }
    int units = static_cast<int>(target - pivot);
    // A pair cut by the pivot's end is finished with the next piece.
    f->carried = units > 0 && U16_IS_LEAD(pivot[units - 1]) && !f->textEnded ? 1 : 0;
    units -= f->carried;
    int32_t bytes = 0;
    UErrorCode utf8Status = U_ZERO_ERROR;
    u_strToUTF8(w, kTextSize, &bytes, pivot, units, &utf8Status);
    if (U_FAILURE(utf8Status)) {
      f->invalidAhead = true;
      f->invalidPosition = f->rawOffset + f->rawBegin;
      bytes = 0;
    }
    if (f->carried != 0) pivot[0] = pivot[units];
    f->end = bytes;
    markLineEnds(f);
  }
  return f->end;
}

// Makes text ready to read; the bytes ready, 0 at the end, -1 on error. A LF that belongs
// to a CR line end already delivered is dropped here.
int refill(np_fio_text* f) {
  if (!f->reading) {
    if (!flush(f)) return -1;
    f->reading = true;
  }
  for (;;) {
    const int n = f->converter == nullptr ? fillUtf8(f) : fillConverted(f);
    if (n <= 0 || !f->skipLineFeed) return n;
    f->skipLineFeed = false;
    if (f->window[f->cur] == '\n') ++f->cur;
  }
}

inline int ready(np_fio_text* f) {
  if (f->cur < f->end && f->reading && !f->skipLineFeed) return f->end - f->cur;
  return refill(f);
}

// Consumes the line end at window[cur]; a CR may be followed by a LF not yet read.
void consumeLineEnd(np_fio_text* f) {
  const char c = f->window[f->cur++];
  if (c == '\r') f->skipLineFeed = true;
}

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most `room` bytes of the text at p, where p[room] is readable: the whole characters
// among them, or, when not even one fits and nothing was stored yet, the bytes as they are.
int fitting(const char* p, int room, bool storedBefore) {
  int take = room;
  while (take > 0 && isContinuation(p[take])) --take;
  return take == 0 && !storedBefore ? room : take;
}

bool validHandle(np_fio_text* f) {
  return f != nullptr;
}

// Encodes UTF-8 text into the write buffer, all or nothing. Other encodings go through
// the pivot a piece at a time (ICU takes at most 2^30 units a call), so that a long text
// costs its own size and that of its encoded form, no more.
int encodeInto(np_fio_text* f, const char* text, int length) {
  if (np_uchar_validlength(text, length) != length) return fail(f, NP_FIO_TEXT_EILSEQ);
  if (f->converter == nullptr) {
    f->out.append(text, static_cast<std::size_t>(length));
    return length;
  }
  const std::size_t before = f->out.size();
  const int piece = std::max(4, std::min(np_fio_text_write_piece, kPivotUnits));
  const int maxCharSize = ucnv_getMaxCharSize(f->converter.get());
  UChar* pivot = f->pivot.get();
  for (int done = 0; done < length;) {
    // A piece of whole characters: a UTF-8 byte gives at most one UTF-16 unit.
    int bytes = std::min(piece, length - done);
    while (done + bytes < length && isContinuation(text[done + bytes])) --bytes;
    int32_t count = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(pivot, piece, &count, text + done, bytes, &status);
    if (U_FAILURE(status)) {
      f->out.resize(before);
      return fail(f, NP_FIO_TEXT_EILSEQ);
    }
    const std::size_t at = f->out.size();
    f->out.resize(at + static_cast<std::size_t>(count) * maxCharSize + 16);
    char* target = f->out.data() + at;
    const UChar* source = pivot;
    ucnv_fromUnicode(f->converter.get(), &target, f->out.data() + f->out.size(), &source,
                     pivot + count, nullptr, false, &status);
    if (U_FAILURE(status)) {
      ucnv_resetFromUnicode(f->converter.get());
      f->out.resize(before);
      return fail(f, EILSEQ);
    }
    f->out.resize(static_cast<std::size_t>(target - f->out.data()));
    done += bytes;
  }
  return length;
}

// Writes what a stateful converter still holds (a shift back to its initial state).
bool finishEncoding(np_fio_text* f) {
  if (f->converter == nullptr) return true;
  char tail[32];
  char* target = tail;
  const UChar* source = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUnicode(f->converter.get(), &target, tail + sizeof tail, &source, source, nullptr, true,
                   &status);
  f->out.append(tail, static_cast<std::size_t>(target - tail));
  return U_SUCCESS(status) || fail(f, EILSEQ) == 0;
}

// Chooses the encoding from a byte-order mark when asked, and skips a mark that matches.
// The bytes read after the mark are kept in *start for the first read, so that a pipe
// needs no seek.
int detect(np_fio_text* f, int encoding, int options, unsigned char (&start)[4], int* kept) {
  const std::int64_t got = np_fio_getb(f->file, start, sizeof start);
  if (got < 0) return np_fio_geterr(f->file);
  const np_enc_mark* found = np_enc_mark_at(start, static_cast<int>(got));
  f->encoding = encoding;
  if (encoding == NP_ENC_DETECT) {
    f->encoding = found != nullptr ? found->encoding : NP_ENC_UTF8;
    f->markLength = found != nullptr ? found->length : 0;
  } else if ((options & NP_FIO_TEXT_SKIPMARK) != 0 && found != nullptr &&
             found == np_enc_mark_of(encoding)) {
    f->markLength = found->length;
  }
  *kept = static_cast<int>(got - f->markLength);
  std::memmove(start, start + f->markLength, static_cast<std::size_t>(*kept));
  return 0;
}

}  // namespace

namespace {

// Sets up a text file over the binary file that `f` holds (and releases on failure): its
// encoding, buffers and mark. `streamOut`: a pipe or terminal written to, never read.
int setUp(std::unique_ptr<np_fio_text> f, int flags, int encoding, int options, bool streamOut,
          np_fio_text** handle) {
  struct Closer {
    np_fio_text* f;
    ~Closer() {
      if (f == nullptr) return;
      if (f->replacement != nullptr) {
        np_fio_replace_abandon(f->replacement);
      } else {
        np_fio_close(f->file);
      }
    }
  } closer{f.get()};

  np_fio_status status{};
  if (np_fio_hstat(f->file, &status) != 0) return np_fio_geterr(f->file);
  if (status.kind == NP_FIO_KIND_DIRECTORY) return EISDIR;
  if ((options & NP_FIO_TEXT_REGULAR) != 0 && status.kind != NP_FIO_KIND_FILE) {
    return NP_FIO_ENOTREG;
  }
  f->lineLimit = (options & NP_FIO_TEXT_LINELIMIT) != 0;
  unsigned char start[4] = {};
  int kept = 0;
  if (streamOut) {
    f->encoding = encoding == NP_ENC_DETECT ? NP_ENC_UTF8 : encoding;
  } else if (const int detected = detect(f.get(), encoding, options, start, &kept)) {
    return detected;
  }
  if (f->encoding != NP_ENC_UTF8) {
    UErrorCode error = U_ZERO_ERROR;
    f->converter.reset(ucnv_open(np_uchar_icuname(f->encoding), &error));
    if (U_FAILURE(error)) return NP_FIO_TEXT_EBADENC;
    ucnv_setToUCallBack(f->converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &error);
    ucnv_setFromUCallBack(f->converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &error);
    f->raw.reset(new (std::nothrow) char[kRawSize]);
    f->pivot.reset(new (std::nothrow) UChar[kPivotUnits]);
    if (f->raw == nullptr || f->pivot == nullptr) return ENOMEM;
  }
  f->window.reset(new (std::nothrow) char[kWindowSize + 1]);
  f->lineEnds.reset(new (std::nothrow) std::uint64_t[kWindowSize / 64 + 1]);
  if (f->window == nullptr || f->lineEnds == nullptr) return ENOMEM;
  f->windowOffset = f->rawOffset = f->markLength;
  if (kept > 0) {
    std::memcpy(f->converter == nullptr ? f->window.get() : f->raw.get(), start,
                static_cast<std::size_t>(kept));
    (f->converter == nullptr ? f->filled : f->rawEnd) = kept;
    f->reading = true;
  }
  if ((flags & NP_FIO_WRITE) != 0 && (options & NP_FIO_TEXT_WRITEMARK) != 0 && status.size == 0) {
    if (const np_enc_mark* m = np_enc_mark_of(f->encoding)) {
      f->out.assign(reinterpret_cast<const char*>(m->bytes), static_cast<std::size_t>(m->length));
      f->markLength = m->length;
    }
  }
  closer.f = nullptr;
  *handle = f.release();
  return 0;
}

}  // namespace

int np_fio_text_open(const char* path, int flags, int encoding, int options, np_fio_text** handle) {
  if (handle == nullptr) return EINVAL;
  *handle = nullptr;
  if (encoding != NP_ENC_DETECT && np_uchar_icuname(encoding) == nullptr) {
    return NP_FIO_TEXT_EBADENC;
  }
  std::unique_ptr<np_fio_text> f(new (std::nothrow) np_fio_text);
  if (f == nullptr) return ENOMEM;
  bool streamOut = false;
  if ((flags & NP_FIO_REPLACE) != 0) {
    if ((flags & NP_FIO_WRITE) == 0) return EINVAL;
    const int newMode = (options & NP_FIO_TEXT_PRIVATE) != 0 ? kPrivateMode : kSharedMode;
    const int rc = np_fio_replace_begin(path, newMode, &f->replacement);
    if (rc != 0) return rc;
    f->file = np_fio_replace_file(f->replacement);
  } else {
    // A file is opened for reading too, to find its mark; a pipe or terminal written to
    // is not, since reading it would wait for input. A file that must be regular is opened
    // without waiting (a FIFO would wait for its peer), and setUp refuses anything else.
    const bool regularOnly = (options & NP_FIO_TEXT_REGULAR) != 0;
    np_fio_status existing{};
    streamOut = !regularOnly && (flags & NP_FIO_WRITE) != 0 &&
                np_fio_stat64(path, &existing) == 0 && existing.kind == NP_FIO_KIND_OTHER;
    const int openFlags = streamOut ? flags & ~NP_FIO_READ
                                    : flags | NP_FIO_READ | (regularOnly ? NP_FIO_NONBLOCK : 0);
    const int rc = np_fio_open(path, openFlags, &f->file);
    if (rc != 0) return rc;
  }
  return setUp(std::move(f), flags, encoding, options, streamOut, handle);
}

int np_fio_text_open_standard(int stream, int encoding, int options, np_fio_text** handle) {
  if (handle == nullptr) return EINVAL;
  *handle = nullptr;
  if (stream != NP_FIO_STDIN && stream != NP_FIO_STDOUT) return EINVAL;
  if (encoding != NP_ENC_DETECT && np_uchar_icuname(encoding) == nullptr) {
    return NP_FIO_TEXT_EBADENC;
  }
  std::unique_ptr<np_fio_text> f(new (std::nothrow) np_fio_text);
  if (f == nullptr) return ENOMEM;
  const int rc = np_fio_standard(stream, &f->file);
  if (rc != 0) return rc;
  const bool out = stream == NP_FIO_STDOUT;
  return setUp(std::move(f), out ? NP_FIO_WRITE : NP_FIO_READ, encoding, options, out, handle);
}

int np_fio_text_close(np_fio_text* f) {
  if (f == nullptr) return 0;
  int result = f->writeError;
  if (result == 0 && !f->reading && (!finishEncoding(f) || !flush(f))) result = f->error;
  if (f->replacement != nullptr) {
    if (result == 0) {
      result = np_fio_replace_commit(f->replacement);
    } else {
      np_fio_replace_abandon(f->replacement);
    }
  } else {
    const int closed = np_fio_close(f->file);
    if (result == 0) result = closed;
  }
  delete f;
  return result;
}

void np_fio_text_discard(np_fio_text* f) {
  if (f == nullptr) return;
  if (f->replacement != nullptr) {
    np_fio_replace_abandon(f->replacement);
  } else {
    np_fio_close(f->file);
  }
  delete f;
}

const char* np_fio_text_temporary(np_fio_text* f) {
  return validHandle(f) && f->replacement != nullptr ? np_fio_replace_temporary(f->replacement)
                                                     : nullptr;
}

int np_fio_text_marklen(np_fio_text* f) {
  return validHandle(f) ? static_cast<int>(f->markLength) : 0;
}

std::int64_t np_fio_text_offset(np_fio_text* f) {
  if (!validHandle(f)) return 0;
  return f->converter == nullptr ? f->windowOffset + f->cur : f->rawOffset + f->rawBegin;
}

int np_fio_text_getenc(np_fio_text* f) {
  return validHandle(f) ? f->encoding : -1;
}

int np_fio_text_geterr(np_fio_text* f) {
  return validHandle(f) ? f->error : EINVAL;
}

std::int64_t np_fio_text_errpos(np_fio_text* f) {
  return validHandle(f) && f->error == NP_FIO_TEXT_EILSEQ ? f->errorPosition : -1;
}

int np_fio_text_read(np_fio_text* f, int characters, char* buffer, int size) {
  if (!validHandle(f)) return -1;
  if (buffer == nullptr || size < 0) return fail(f, EINVAL);
  int stored = 0;
  long left = characters < 0 ? -1 : characters;
  while (stored < size && left != 0) {
    const int n = ready(f);
    if (n < 0) return stored > 0 ? stored : -1;
    if (n == 0) break;
    const char* p = f->window.get() + f->cur;
    if (*p == '\n' || *p == '\r') {
      consumeLineEnd(f);
      buffer[stored++] = '\n';
      if (left > 0) --left;
      continue;
    }
    // Look no further for a line end than the bytes that can be delivered.
    const int room = size - stored;
    const int line = static_cast<int>(findLineEnd(f, p, p + std::min(n, room + 1)) - p);
    int take = line;
    if (take > room) take = fitting(p, room, stored > 0);
    if (left > 0) {
      int bytes = 0;
      while (bytes < take && left > 0) {
        ++bytes;
        while (bytes < take && isContinuation(p[bytes])) ++bytes;
        --left;
      }
      take = bytes;
    }
    if (take == 0) break;
    std::memcpy(buffer + stored, p, static_cast<std::size_t>(take));
    stored += take;
    f->cur += take;
  }
  return stored;
}

int np_fio_text_readline(np_fio_text* f, char* buffer, int size, int* complete) {
  int ignored = 0;
  if (complete == nullptr) complete = &ignored;
  *complete = 0;
  if (!validHandle(f)) return -1;
  if (buffer == nullptr || size < 2) return fail(f, EINVAL);
  const int capacity = size - 1;
  int stored = 0;
  while (stored < capacity) {
    const int n = ready(f);
    if (n < 0) {
      if (stored > 0) break;
      buffer[0] = '\0';
      return -1;
    }
    if (n == 0) break;
    const char* p = f->window.get() + f->cur;
    const int room = capacity - stored;
    const int length = static_cast<int>(findLineEnd(f, p, p + std::min(n, room + 1)) - p);
    if (length < n && length <= room) {  // the line ends here and fits
      std::memcpy(buffer + stored, p, static_cast<std::size_t>(length));
      stored += length;
      f->cur += length;
      consumeLineEnd(f);
      *complete = 1;
      break;
    }
    const int take = n <= room ? n : fitting(p, room, stored > 0);
    std::memcpy(buffer + stored, p, static_cast<std::size_t>(take));
    stored += take;
    f->cur += take;
    if (take < n) break;  // the buffer is full
  }
  buffer[stored] = '\0';
  f->lineLength += stored;
  if (f->lineLimit && f->lineLength > NP_FIO_TEXT_LINE_LIMIT) {
    buffer[0] = '\0';
    return fail(f, NP_FIO_TEXT_ELINE);
  }
  if (*complete != 0) f->lineLength = 0;
  return stored;
}

int np_fio_text_skip(np_fio_text* f, int count) {
  if (!validHandle(f)) return -1;
  int skipped = 0;
  while (count > 0) {
    const int n = ready(f);
    if (n < 0) return -1;
    if (n == 0) break;
    const char* p = f->window.get() + f->cur;
    const char c = *p;
    if (c == '\n' || c == '\r') {
      consumeLineEnd(f);
      skipped += 1;
    } else {
      int length = 1;
      while (length < n && isContinuation(p[length])) ++length;
      f->cur += length;
      skipped += length;
    }
    --count;
  }
  return skipped;
}

int np_fio_text_skipline(np_fio_text* f) {
  if (!validHandle(f)) return -1;
  int skipped = 0;
  for (;;) {
    const int n = ready(f);
    if (n < 0) return -1;
    if (n == 0) return skipped;
    const char* p = f->window.get() + f->cur;
    const int length = static_cast<int>(findLineEnd(f, p, p + n) - p);
    f->cur += length;
    skipped += length;
    if (length < n) {
      consumeLineEnd(f);
      return skipped + 1;
    }
  }
}

int np_fio_text_rewind(np_fio_text* f) {
  if (!validHandle(f)) return -1;
  if (!f->reading && (!finishEncoding(f) || !flush(f))) return -1;
  resetReading(f);
  if (np_fio_seek64(f->file, f->markLength, NP_FIO_SEEK_SET) < 0) return failFile(f);
  f->windowOffset = f->rawOffset = f->markLength;
  return 0;
}

int np_fio_text_unwind(np_fio_text* f) {
  if (!validHandle(f)) return -1;
  if (f->reading) resetReading(f);
  // A pipe or terminal has no end to go to: it is written at its end anyway.
  if (np_fio_seek64(f->file, 0, NP_FIO_SEEK_END) < 0 && np_fio_geterr(f->file) != ESPIPE) {
    return failFile(f);
  }
  return 0;
}

int np_fio_text_write(np_fio_text* f, const char* text, int length) {
  if (!validHandle(f)) return -1;
  if (text == nullptr) return fail(f, EINVAL);
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (f->writeError != 0) return fail(f, f->writeError);
  // Writing after reading continues at the end of the file.
  if (f->reading && np_fio_text_unwind(f) != 0) return -1;
  try {
    if (encodeInto(f, text, length) < 0) {
      // A replacement that lacks a piece of its text must not take the target's place.
      if (f->replacement != nullptr) f->writeError = f->error;
      return -1;
    }
  } catch (const std::bad_alloc&) {
    fail(f, ENOMEM);
    if (f->replacement != nullptr) f->writeError = f->error;
    return -1;
  }
  if (f->out.size() >= kWriteSize && !flush(f)) return -1;
  return length;
}

int np_fio_text_writeline(np_fio_text* f, const char* text) {
  if (!validHandle(f)) return -1;
  if (text == nullptr) return fail(f, EINVAL);
  const int length = np_fio_text_write(f, text, -1);
  if (length < 0) return -1;
  return np_fio_text_write(f, "\n", 1) < 0 ? -1 : length + 1;
}
