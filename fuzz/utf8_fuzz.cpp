// UTF-8 walking on arbitrary bytes: decoding, counting, seeking and bounded copying must
// agree with each other and never read past the terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/chr/uchar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const char* begin = text.data();
  int bytes = 0;
  const int characters = np_uchar_measure(begin, &bytes);
  if (characters != np_uchar_length(begin) || bytes != static_cast<int>(std::strlen(begin)))
    std::abort();

  // One linear walk: each character is checked where it stands, and seeking from the start
  // (which walks the text) only at powers of two, so the run stays linear in the size.
  int walked = 0;
  for (const char* p = begin; *p != '\0'; ++walked) {
    int length = 0;
    const int codePoint = np_uchar_toint(p, &length);
    if (length < 1 || length > 4 || (codePoint == -1 && length != 1)) std::abort();
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) std::abort();
    if (np_uchar_tell(p, p + length) != 1 || np_uchar_nlength(p, length) != 1) std::abort();
    if ((walked & (walked - 1)) == 0 &&
        (np_uchar_seek(begin, walked) != p || np_uchar_tell(begin, p) != walked))
      std::abort();
    p += length;
  }
  if (walked != characters || np_uchar_seek(begin, characters) != begin + bytes ||
      np_uchar_tell(begin, begin + bytes) != characters ||
      np_uchar_seek(begin, characters + 1) != nullptr)
    std::abort();

  std::vector<char> copy(text.size());
  const int half = characters / 2;
  const int copied = np_uchar_bufncopy(copy.data(), begin, static_cast<int>(copy.size()), half);
  if (np_uchar_length(copy.data()) != half || copied != np_uchar_seek(begin, half) - begin)
    std::abort();
  return 0;
}
