// Arbitrary bytes into the decimal engine: the whole input as text for decSextFromString,
// and, when long enough, its first 72 bytes as three raw 24-byte values (any bit pattern,
// canonical or not) for every operation, with byte 72 choosing the rounding. Every finite
// result must also survive a round trip through its text form unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/decimal/decsext.h"

namespace {

void RoundTrip(const decSext& value) {
  char text[DECSEXT_String];
  decSextToString(&value, text);
  if (std::strlen(text) >= DECSEXT_String) std::abort();
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  decSext back;
  decSextFromString(&back, text, &ctx);
  if ((ctx.status & ~DEC_Subnormal) != 0) std::abort();
  if (!decSextIsNaN(&value) && std::memcmp(back.bytes, value.bytes, 24) != 0) std::abort();
}

using Binary = decSext* (*)(decSext*, const decSext*, const decSext*, decContext*);
using Unary = decSext* (*)(decSext*, const decSext*, decContext*);

constexpr Binary kBinary[] = {decSextAdd,           decSextSubtract,      decSextMultiply,
                              decSextDivide,        decSextDivideInteger, decSextRemainder,
                              decSextRemainderNear, decSextCompare,       decSextQuantize};
constexpr Unary kUnary[] = {decSextMinus, decSextAbs, decSextReduce, decSextSquareRoot};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  std::string text(reinterpret_cast<const char*>(data), size);
  decSext parsed;
  decSextFromString(&parsed, text.c_str(), &ctx);
  RoundTrip(parsed);
  if (size < 73) return 0;

  decSext x[3];
  std::memcpy(x, data, sizeof x);
  const int round = data[72] % DEC_ROUND_MAX;
  decContextSetRounding(&ctx, round);
  decSext r;
  char buffer[DECSEXT_String];
  for (const decSext& v : x) decSextToString(&v, buffer);
  for (Binary op : kBinary) RoundTrip(*op(&r, &x[0], &x[1], &ctx));
  for (Unary op : kUnary) RoundTrip(*op(&r, &x[0], &ctx));
  RoundTrip(*decSextFMA(&r, &x[0], &x[1], &x[2], &ctx));
  RoundTrip(*decSextToIntegralValue(&r, &x[0], &ctx, round));
  decSextToInt64(&x[0], &ctx, round);
  decSextToUInt32(&x[0], &ctx, round);
  decSextToDouble(&x[0], &ctx);

  std::int32_t exponent;
  std::uint8_t bcd[DECSEXT_Pmax];
  std::int32_t sign = decSextToBCD(&x[0], &exponent, bcd);
  RoundTrip(*decSextFromBCD(&r, exponent, bcd, sign, &ctx));
  std::int32_t target;
  std::memcpy(&target, data + 24, sizeof target);
  r = x[2];
  RoundTrip(*decSextSetExponent(&r, &ctx, target % 200000));
  decSextDigits(&x[0]);
  decSextByteSwap(&x[1]);
  RoundTrip(*decSextAdd(&r, &x[1], &x[2], &ctx));
  return 0;
}
