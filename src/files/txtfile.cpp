// QzbTxtFile over the platform's text layer; QzbTxtFileFW over its binary files.
#include "qzbase/txtfile.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/chr/encoding.h"
#include "platform/fio/fio_file.h"
#include "platform/fio/fio_text.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"

namespace {

constexpr const char* kSource = "src/qzbtxtfile";

// The public numbers are the platform's.
constexpr int kPublicAndPlatform[][2] = {
    {QzbEncodingDetect, NP_ENC_DETECT},
    {QzbEncodingUtf8, NP_ENC_UTF8},
    {QzbEncodingUtf16LE, NP_ENC_UTF16LE},
    {QzbEncodingUtf16BE, NP_ENC_UTF16BE},
    {QzbEncodingUtf32LE, NP_ENC_UTF32LE},
    {QzbEncodingUtf32BE, NP_ENC_UTF32BE},
    {QzbEncodingAscii, NP_ENC_ASCII},
    {QzbEncodingWindows1252, NP_ENC_WINDOWS1252},
    {QzbEncodingUcs2, NP_ENC_UCS2},
    {QzbEncodingShiftJis, NP_ENC_SHIFT_JIS},
    {QzbEncodingEucJp, NP_ENC_EUC_JP},
    {QzbEncodingIso2022Jp, NP_ENC_ISO2022_JP},
    {QzbEncodingGb18030, NP_ENC_GB18030},
    {QzbEncodingGbk, NP_ENC_GBK},
    {QzbEncodingBig5, NP_ENC_BIG5},
    {QzbEncodingEucKr, NP_ENC_EUC_KR},
    {QzbEncodingKoi8R, NP_ENC_KOI8_R},
    {QzbEncodingWindows1250, NP_ENC_WINDOWS1250},
    {QzbEncodingWindows1251, NP_ENC_WINDOWS1251},
    {QzbEncodingWindows1253, NP_ENC_WINDOWS1253},
    {QzbEncodingWindows1254, NP_ENC_WINDOWS1254},
    {QzbEncodingIso8859_2, NP_ENC_ISO8859_2},
    {QzbEncodingIso8859_5, NP_ENC_ISO8859_5},
    {QzbEncodingIso8859_15, NP_ENC_ISO8859_15},
    {QzbEncodingLatin1, NP_ENC_LATIN1},
    {QzbEncodingIbm437, NP_ENC_IBM437},
    {QzbEncodingIbm850, NP_ENC_IBM850},
    {QzbTxtFileSkipMark, NP_FIO_TEXT_SKIPMARK},
    {QzbTxtFileWriteMark, NP_FIO_TEXT_WRITEMARK},
    {QzbTxtFileRegularOnly, NP_FIO_TEXT_REGULAR},
    {QzbTxtFileLineLimit, NP_FIO_TEXT_LINELIMIT},
    {QzbTxtFilePrivate, NP_FIO_TEXT_PRIVATE},
    {QzbTxtFileLineLimitBytes, NP_FIO_TEXT_LINE_LIMIT},
};
constexpr bool numbersAgree() {
  for (const auto& pair : kPublicAndPlatform) {
    if (pair[0] != pair[1]) return false;
  }
  return true;
}
static_assert(numbersAgree());

// Open-flag words of the three modes.
constexpr int kReadFlags = NP_FIO_EXISTING | NP_FIO_READ;
constexpr int kWriteFlags = NP_FIO_WRITE | NP_FIO_CREATE | NP_FIO_READ | NP_FIO_TRUNCATE;
constexpr int kAppendFlags = NP_FIO_WRITE | NP_FIO_CREATE | NP_FIO_READ;
constexpr int kReplaceFlags = NP_FIO_WRITE | NP_FIO_REPLACE;
constexpr int kBytesPerMiB = 1 << 20;
// What messages call the standard streams.
constexpr const char* kStandardInputName = "standard input";
constexpr const char* kStandardOutputName = "standard output";

// The open-flag word of a mode (QzbTxtFile and QzbTxtFileFW share the numbers); -1 for
// another value.
int modeFlags(int mode) {
  switch (mode) {
    case QzbTxtFile::Read:
      return kReadFlags;
    case QzbTxtFile::Write:
      return kWriteFlags;
    case QzbTxtFile::Append:
      return kAppendFlags;
    case QzbTxtFile::Replace:
      return kReplaceFlags;
    default:
      return -1;
  }
}

const char* description(int code) {
  const char* text = np_fio_errdesc(code);
  return text != nullptr ? text : "";
}

int64 sizeOf(const std::string& path) {
  np_fio_status status{};
  return np_fio_stat64(path.c_str(), &status) == 0 ? status.size : 0;
}

}  // namespace

struct QzbTxtFile::State {
  np_fio_text* handle = nullptr;
  bool open = false;
  bool replacing = false;
  int64 position = 0;
  std::string path;
};

QzbTxtFile::QzbTxtFile() : state_(new (std::nothrow) State) {}

QzbTxtFile::~QzbTxtFile() {
  // A replacement that was not closed is given up: its text may be incomplete.
  if (state_ != nullptr && state_->open && state_->replacing) {
    np_fio_text_discard(state_->handle);
  } else {
    close();
  }
  delete state_;
}

bool QzbTxtFile::open(const char* path, Mode mode, int encoding, int options) {
  if (state_ == nullptr) return false;
  if (state_->open && !close()) return false;
  const int flags = modeFlags(mode);
  if (flags < 0) return false;
  const int rc = np_fio_text_open(path, flags, encoding, options, &state_->handle);
  if (rc == NP_FIO_TEXT_EBADENC) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kEncodingNotSupported);
    return false;
  }
  if (rc != 0 && mode == Replace) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kReplaceFailed, path, description(rc));
    return false;
  }
  if (rc != 0) {
    const char* text = np_fio_errdesc(rc);
    errorText_ = text != nullptr && text[0] != '\0'
                     ? qzbMessage(kSource, qzbmsg::base::kFileOpenFailed, path, text)
                     : qzbMessage(kSource, qzbmsg::base::kFileOpenFailedWithCode, path, rc);
    return false;
  }
  if (mode == Append && np_fio_text_unwind(state_->handle) != 0) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kSeekToEndFailed);
    np_fio_text_close(state_->handle);
    state_->handle = nullptr;
    return false;
  }
  try {
    state_->path = path;
  } catch (const std::bad_alloc&) {
    state_->path.clear();
  }
  state_->open = true;
  state_->replacing = mode == Replace;
  return true;
}

bool QzbTxtFile::openStandard(Mode mode, int encoding, int options) {
  if (state_ == nullptr) return false;
  if (state_->open && !close()) return false;
  if (mode != Read && mode != Write && mode != Append) return false;
  const int stream = mode == Read ? NP_FIO_STDIN : NP_FIO_STDOUT;
  const char* name = mode == Read ? kStandardInputName : kStandardOutputName;
  const int rc = np_fio_text_open_standard(stream, encoding, options, &state_->handle);
  if (rc == NP_FIO_TEXT_EBADENC) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kEncodingNotSupported);
    return false;
  }
  if (rc != 0) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kFileOpenFailed, name, description(rc));
    return false;
  }
  try {
    state_->path = name;
  } catch (const std::bad_alloc&) {
    state_->path.clear();
  }
  state_->open = true;
  state_->replacing = false;
  return true;
}

bool QzbTxtFile::close() {
  if (state_ == nullptr || !state_->open) return true;
  const int rc = np_fio_text_close(state_->handle);
  state_->open = false;
  state_->handle = nullptr;
  state_->position = 0;
  if (rc != 0 && state_->replacing) {
    errorText_ =
        qzbMessage(kSource, qzbmsg::base::kReplaceFailed, state_->path.c_str(), description(rc));
    return false;
  }
  if (rc != 0) {
    // What was written but still buffered is lost: say so rather than report success.
    errorText_ = qzbMessage(kSource, qzbmsg::base::kFileOperationFailed, description(rc));
    return false;
  }
  return true;
}

int QzbTxtFile::read(char* buffer, unsigned int size) {
  if (state_ == nullptr || !state_->open) return -1;
  const int n =
      np_fio_text_read(state_->handle, -1, buffer, static_cast<int>(std::min(size, 0x7FFFFFFFu)));
  if (n < 0) return -1;
  state_->position += n;
  return n;
}

int QzbTxtFile::readln(char* buffer, unsigned int size, bool* complete) {
  if (complete != nullptr) *complete = false;
  if (state_ == nullptr || !state_->open) return -1;
  int flag = 0;
  const int n = np_fio_text_readline(state_->handle, buffer,
                                     static_cast<int>(std::min(size, 0x7FFFFFFFu)), &flag);
  if (n < 0) {
    const int code = np_fio_text_geterr(state_->handle);
    if (code == NP_FIO_TEXT_EBADENC) {
      errorText_ = qzbMessage(kSource, qzbmsg::base::kEncodingNotSupported);
    } else if (code == NP_FIO_TEXT_EILSEQ) {
      errorText_ = qzbMessage(kSource, qzbmsg::base::kInvalidBytes);
    } else if (code == NP_FIO_TEXT_ELINE) {
      errorText_ = qzbMessage(kSource, qzbmsg::base::kLineTooLong, state_->path.c_str(),
                              NP_FIO_TEXT_LINE_LIMIT / kBytesPerMiB);
    } else {
      errorText_ = qzbMessage(kSource, qzbmsg::base::kFileOperationFailed, description(code));
    }
    return -1;
  }
  if (n == 0 && flag == 0) return -2;
  state_->position += n;
  if (flag != 0 && complete != nullptr) *complete = true;
  return n;
}

bool QzbTxtFile::write(const char* text) {
  return write(text, -1);
}

bool QzbTxtFile::write(const char* text, int length) {
  if (state_ == nullptr || !state_->open) return false;
  const int n = np_fio_text_write(state_->handle, text, length);
  if (n < 0) return false;
  state_->position += n;
  return true;
}

bool QzbTxtFile::writeln(const char* text) {
  if (state_ == nullptr || !state_->open) return false;
  const int n = np_fio_text_writeline(state_->handle, text);
  if (n < 0) return false;
  state_->position += n;
  return true;
}

int QzbTxtFile::skip(int count) {
  if (state_ == nullptr || !state_->open) return -1;
  const int n = np_fio_text_skip(state_->handle, count);
  if (n < 0) return -1;
  state_->position += n;
  return n;
}

int QzbTxtFile::skipline() {
  if (state_ == nullptr || !state_->open) return -1;
  const int n = np_fio_text_skipline(state_->handle);
  if (n < 0) return -1;
  state_->position += n;
  return n;
}

int QzbTxtFile::rewind() {
  if (state_ == nullptr || !state_->open) return -1;
  np_fio_text_rewind(state_->handle);
  state_->position = 0;
  return 0;
}

int64 QzbTxtFile::size() {
  if (state_ == nullptr || !state_->open) return 0;
  // A replacement's file is its temporary file until close.
  const char* temporary = np_fio_text_temporary(state_->handle);
  return sizeOf(temporary != nullptr ? temporary : state_->path);
}

int64 QzbTxtFile::tell() {
  return state_ == nullptr ? 0 : state_->position;
}

int QzbTxtFile::getencoding() {
  if (state_ == nullptr || !state_->open) return -1;
  return np_fio_text_getenc(state_->handle);
}

QzbString QzbTxtFile::getErrorMessage() {
  return errorText_;
}

int64 QzbTxtFile::getErrorOffset() {
  if (state_ == nullptr || !state_->open) return -1;
  return np_fio_text_errpos(state_->handle);
}

int64 QzbTxtFile::getFilePosition() {
  if (state_ == nullptr || !state_->open) return 0;
  return np_fio_text_offset(state_->handle);
}

QzbString QzbTxtFile::getTemporaryPath() {
  QzbString path;
  if (state_ != nullptr && state_->open) {
    if (const char* temporary = np_fio_text_temporary(state_->handle)) path.assign(temporary);
  }
  return path;
}

// A block of bytes given back by unread.
struct Pushback {
  char* bytes;
  char* cursor;
  unsigned int left;
  Pushback* next;
};

struct QzbTxtFileFW::State {
  np_fio_file* handle = nullptr;
  int encoding = -1;
  bool skipMark = false;
  int markLength = 0;
  bool open = false;
  int64 position = 0;
  std::string path;
  Pushback* pushback = nullptr;

  void freePushback() {
    while (pushback != nullptr) {
      Pushback* next = pushback->next;
      delete[] pushback->bytes;
      delete pushback;
      pushback = next;
    }
  }
};

QzbTxtFileFW::QzbTxtFileFW() : state_(new (std::nothrow) State) {}

QzbTxtFileFW::~QzbTxtFileFW() {
  close();
  delete state_;
}

bool QzbTxtFileFW::open(const char* path, Mode mode, int encoding, int options) {
  if (state_ == nullptr) return false;
  if (state_->open) close();
  // Records are rewritten in place: a file is never replaced whole.
  const int flags = static_cast<int>(mode) == QzbTxtFile::Replace ? -1 : modeFlags(mode);
  if (flags < 0) return false;

  // The text layer finds the encoding (and, for Write, creates or empties the file).
  // Its byte-order mark (the one it skipped, or wrote on an empty file) is the one that
  // record positions leave out.
  state_->skipMark = (options & (QzbTxtFileSkipMark | QzbTxtFileWriteMark)) != 0;
  const int probeOptions = state_->skipMark ? options | QzbTxtFileSkipMark : options;
  np_fio_text* probe = nullptr;
  int rc = np_fio_text_open(path, flags, encoding, probeOptions, &probe);
  if (rc != 0 || probe == nullptr) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kFileOperationFailed, description(rc));
    return false;
  }
  state_->encoding = np_fio_text_getenc(probe);
  state_->markLength = state_->skipMark ? np_fio_text_marklen(probe) : 0;
  np_fio_text_close(probe);

  const int binaryFlags = mode == Write ? modeFlags(Append) : flags;
  rc = np_fio_open(path, binaryFlags, &state_->handle);
  if (rc != 0) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kFileOperationFailed, description(rc));
    return false;
  }
  if (mode == Append) {
    state_->position = np_fio_seek64(state_->handle, 0, NP_FIO_SEEK_END);
    if (state_->position < 0) {
      errorText_ = qzbMessage(kSource, qzbmsg::base::kSeekToEndFailed);
      np_fio_close(state_->handle);
      state_->handle = nullptr;
      state_->position = 0;
      return false;
    }
  } else if (state_->markLength > 0) {
    np_fio_seek64(state_->handle, state_->markLength, NP_FIO_SEEK_SET);
    state_->position = state_->markLength;
  } else {
    state_->position = 0;
  }
  try {
    state_->path = path;
  } catch (const std::bad_alloc&) {
    state_->path.clear();
  }
  state_->open = true;
  return true;
}

bool QzbTxtFileFW::close() {
  if (state_ == nullptr || !state_->open) return true;
  np_fio_close(state_->handle);
  state_->open = false;
  state_->handle = nullptr;
  state_->position = 0;
  state_->skipMark = false;
  state_->markLength = 0;
  state_->freePushback();
  return true;
}

int QzbTxtFileFW::read(char* buffer, unsigned int size) {
  if (state_ == nullptr || !state_->open) return -1;
  int total = 0;
  while (state_->pushback != nullptr) {
    if (size == 0) return total;
    Pushback* block = state_->pushback;
    const unsigned int take = std::min(size, block->left);
    std::memcpy(buffer, block->cursor, take);
    block->cursor += take;
    block->left -= take;
    buffer += take;
    state_->position += take;
    total += static_cast<int>(take);
    if (take == size) return total;
    size -= take;
    state_->pushback = block->next;
    delete[] block->bytes;
    delete block;
  }
  if (size > 0) {
    const std::int64_t n = np_fio_getb(state_->handle, buffer, size);
    if (n < 0) {
      errorText_ = qzbMessage(kSource, qzbmsg::base::kReadFailed, "");
      return -1;
    }
    state_->position += n;
    total += static_cast<int>(n);
  }
  return total;
}

bool QzbTxtFileFW::write(const char* data, int length) {
  if (state_ == nullptr || !state_->open || length < 0) return false;
  const std::int64_t n = np_fio_putb(state_->handle, data, length);
  if (n < 0) return false;
  state_->position += n;
  return true;
}

bool QzbTxtFileFW::recseek(int record, int length) {
  if (state_ == nullptr || !state_->open) return false;
  int64 offset = static_cast<int64>(record) * length;
  if (state_->skipMark) offset += state_->markLength;
  const std::int64_t r = np_fio_seek64(state_->handle, offset, NP_FIO_SEEK_SET);
  if (r < 0) return false;
  state_->position = r;
  return true;
}

bool QzbTxtFileFW::unread(const char* data, unsigned int length) {
  if (state_ == nullptr) return false;
  if (length == 0) return true;
  auto* block = new (std::nothrow) Pushback{};
  char* bytes = new (std::nothrow) char[length];
  if (block == nullptr || bytes == nullptr) {
    delete block;
    delete[] bytes;
    return false;
  }
  std::memcpy(bytes, data, length);
  *block = Pushback{bytes, bytes, length, state_->pushback};
  state_->pushback = block;
  state_->position -= length;
  return true;
}

int QzbTxtFileFW::encode(char* out, int outSize, const char* in) {
  if (state_ == nullptr) return -1;
  return np_uchar_decode(state_->encoding, in, out, outSize);
}

int QzbTxtFileFW::decode(char* out, int outSize, const char* in) {
  if (state_ == nullptr) return -1;
  return np_uchar_encode(state_->encoding, in, out, outSize);
}

int64 QzbTxtFileFW::size() {
  if (state_ == nullptr || !state_->open) return 0;
  return sizeOf(state_->path);
}

int64 QzbTxtFileFW::tell() {
  return state_ == nullptr ? 0 : state_->position;
}

int QzbTxtFileFW::getencoding() {
  if (state_ == nullptr || !state_->open) return -1;
  return state_->encoding;
}

QzbString QzbTxtFileFW::getErrorMessage() {
  return errorText_;
}

int qzbEncodingFromName(const char* name) {
  return np_uchar_getenc(name);
}

const char* qzbEncodingName(int encoding) {
  return np_uchar_encname(encoding);
}
