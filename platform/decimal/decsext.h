// decSext: 52-digit decimal floating-point arithmetic on the 192-bit interchange format
// (decimal192: 52 digits, Emax 98304, Emin -98303), with the operations, conditions and
// rounding codes of the General Decimal Arithmetic rules in the shape of decNumber's decQuad
// module. Results are correctly rounded; no operation allocates memory or throws.
// Self-contained: the engine includes the C++ standard library and the processor's vector
// intrinsics only, no system header and no other part of the platform layer.
//
// Encoding (binary integer significand). The 24 bytes hold one 192-bit word in little-endian
// memory order: bytes[0] is the least significant byte; read as three uint64 words in memory
// order, the least significant word comes first. decSextByteSwap reverses the 24 bytes, which
// converts to and from the big-endian order.
//   bit 191          sign (1: negative)
//   finite numbers:  bits 190..173 the biased exponent (exponent + DECSEXT_Bias, 0 .. 196607),
//                    bits 172..0 the coefficient (0 .. 10^52 - 1). A larger coefficient, or
//                    bits 190..189 both set without the special pattern below, is
//                    non-canonical and reads as zero.
//   bits 190..186 = 11110: infinity (other bits of the word are ignored).
//   bits 190..186 = 11111: NaN; bit 185 set for a signalling NaN; the payload (diagnostic,
//                    0 .. 10^51 - 1) is in bits 169..0, a larger one reads as 0.
// An exponent here is that of the coefficient read as an integer: the value is
// (-1)^sign * coefficient * 10^exponent, exponent from -98354 to 98253.
//
// Contexts: operations use the rounding code of the context and add conditions to its status;
// nothing traps. Precision, exponent range and clamping are those of the format (the digits,
// emax, emin and clamp fields describe them and are not read).
#pragma once

#include <cstdint>

struct decSext {
  alignas(8) std::uint8_t bytes[24];
};

struct decContext {
  std::int32_t digits;   // working precision
  std::int32_t emax;     // largest adjusted exponent
  std::int32_t emin;     // smallest adjusted exponent of a normal number
  int round;             // rounding code, DEC_ROUND_...
  std::uint32_t status;  // conditions raised, DEC_... bits
  std::uint8_t clamp;    // 1: exponents clamped as in the interchange format
};

// Rounding codes (decNumber's values).
enum decRounding : int {
  DEC_ROUND_CEILING = 0,    // towards +infinity
  DEC_ROUND_UP = 1,         // away from zero
  DEC_ROUND_HALF_UP = 2,    // nearest, ties away from zero
  DEC_ROUND_HALF_EVEN = 3,  // nearest, ties to even (the default)
  DEC_ROUND_HALF_DOWN = 4,  // nearest, ties towards zero
  DEC_ROUND_DOWN = 5,       // towards zero
  DEC_ROUND_FLOOR = 6,      // towards -infinity
  DEC_ROUND_05UP = 7,       // towards zero, then away if the last digit is 0 or 5
  DEC_ROUND_MAX = 8
};

// Conditions (decNumber's status bits).
inline constexpr std::uint32_t DEC_Conversion_syntax = 0x00000001;
inline constexpr std::uint32_t DEC_Division_by_zero = 0x00000002;
inline constexpr std::uint32_t DEC_Division_impossible = 0x00000004;
inline constexpr std::uint32_t DEC_Division_undefined = 0x00000008;
inline constexpr std::uint32_t DEC_Insufficient_storage = 0x00000010;
inline constexpr std::uint32_t DEC_Inexact = 0x00000020;
inline constexpr std::uint32_t DEC_Invalid_context = 0x00000040;
inline constexpr std::uint32_t DEC_Invalid_operation = 0x00000080;
inline constexpr std::uint32_t DEC_Overflow = 0x00000200;
inline constexpr std::uint32_t DEC_Clamped = 0x00000400;
inline constexpr std::uint32_t DEC_Rounded = 0x00000800;
inline constexpr std::uint32_t DEC_Subnormal = 0x00001000;
inline constexpr std::uint32_t DEC_Underflow = 0x00002000;
// Every condition that the IEEE 754 invalid-operation exception covers.
inline constexpr std::uint32_t DEC_IEEE_754_Invalid_operation =
    DEC_Conversion_syntax | DEC_Division_impossible | DEC_Division_undefined |
    DEC_Insufficient_storage | DEC_Invalid_context | DEC_Invalid_operation;

// Context kinds for decContextDefault.
inline constexpr std::int32_t DEC_INIT_DECIMAL192 = 192;

// Format constants.
inline constexpr int DECSEXT_Bytes = 24;
inline constexpr int DECSEXT_Pmax = 52;      // digits
inline constexpr int DECSEXT_Emax = 98304;   // largest adjusted exponent
inline constexpr int DECSEXT_Emin = -98303;  // smallest normal adjusted exponent
inline constexpr int DECSEXT_Bias = 98354;   // exponent bias
inline constexpr int DECSEXT_String = 64;    // buffer size for decSextToString
// decSextGetExponent and decSextToBCD give these for special values.
inline constexpr std::int32_t DECSEXT_Inf = 0x78000000;
inline constexpr std::int32_t DECSEXT_qNaN = 0x7c000000;
inline constexpr std::int32_t DECSEXT_sNaN = 0x7e000000;

// --- Contexts ---
// kind DEC_INIT_DECIMAL192: 52 digits, emax 98304, emin -98303, half-even, clamp 1, status 0.
// Any other kind gives the same context with DEC_Invalid_context in its status.
// Inline: every operation of the library starts from a fresh context.
inline decContext* decContextDefault(decContext* ctx, std::int32_t kind) {
  ctx->digits = DECSEXT_Pmax;
  ctx->emax = DECSEXT_Emax;
  ctx->emin = DECSEXT_Emin;
  ctx->round = DEC_ROUND_HALF_EVEN;
  ctx->status = kind == DEC_INIT_DECIMAL192 ? 0 : DEC_Invalid_context;
  ctx->clamp = 1;
  return ctx;
}
inline std::uint32_t decContextGetStatus(const decContext* ctx) {
  return ctx->status;
}
// The conditions of mask that were raised (non-zero when any was).
inline std::uint32_t decContextTestStatus(const decContext* ctx, std::uint32_t mask) {
  return ctx->status & mask;
}
inline decContext* decContextClearStatus(decContext* ctx, std::uint32_t mask) {
  ctx->status &= ~mask;
  return ctx;
}
inline decContext* decContextZeroStatus(decContext* ctx) {
  ctx->status = 0;
  return ctx;
}
inline int decContextGetRounding(const decContext* ctx) {
  return ctx->round;
}
// A code outside 0 .. DEC_ROUND_MAX-1 leaves the rounding unchanged and raises
// DEC_Invalid_context.
decContext* decContextSetRounding(decContext* ctx, int round);

// --- Conversions ---
// Numeric-string syntax: [sign] (digits [. [digits]] | . digits) [(E|e) [sign] digits],
// or [sign] Inf / Infinity, or [sign] [s]NaN [digits], letters in any case, nothing before
// or after. Rounded to 52 digits (Inexact when non-zero digits were dropped, Rounded when any
// were); a syntax error (also a null text) gives a quiet NaN and DEC_Conversion_syntax, the
// condition decNumber raises for it (within DEC_IEEE_754_Invalid_operation). Linear in the
// length of the text; huge exponents saturate (giving overflow or underflow).
decSext* decSextFromString(decSext* out, const char* text, decContext* ctx);
// Scientific string of the General Decimal Arithmetic rules (1.5, 1.5E+10, -0E-3, Infinity,
// NaN123, sNaN). out needs DECSEXT_String bytes; returns out.
char* decSextToString(const decSext* n, char* out);
decSext* decSextFromInt32(decSext* out, std::int32_t value);
decSext* decSextFromUInt32(decSext* out, std::uint32_t value);
decSext* decSextFromInt64(decSext* out, std::int64_t value);
// The shortest decimal that reads back as the same double (0.1 is one tenth), exponent as
// written (0.1 is 1E-1, 100.0 is 100). Infinities map to infinities, a NaN to a quiet NaN.
decSext* decSextFromDouble(decSext* out, double value, decContext* ctx);
// The nearest double (ties to even); infinities and NaN map across, overflow gives an
// infinity. A signalling NaN raises DEC_Invalid_operation.
double decSextToDouble(const decSext* n, decContext* ctx);
// The value rounded to an integer with the given rounding code. DEC_Invalid_operation and 0
// when it is a NaN, an infinity or does not fit. No other condition.
std::int64_t decSextToInt64(const decSext* n, decContext* ctx, int round);
std::uint32_t decSextToUInt32(const decSext* n, decContext* ctx, int round);
// The coefficient as 52 digits (0 .. 9 each), right-aligned with leading zeros, and the
// exponent (DECSEXT_Inf, _qNaN or _sNaN for special values, whose digits are the payload).
// Returns 1 when the sign is set, else 0.
std::int32_t decSextToBCD(const decSext* n, std::int32_t* exponent, std::uint8_t* bcd52);
// The inverse: 52 digits, exponent (or a special code), sign (non-zero: negative). An exponent
// outside the format is brought into range as an operation's result would be (clamped,
// overflow, underflow, reported in ctx).
decSext* decSextFromBCD(decSext* out, std::int32_t exponent, const std::uint8_t* bcd52,
                        std::int32_t sign, decContext* ctx);
// decSextToBCD with the digits as text ('0' .. '9'), and in *count the number of significant
// digits (1 for zero): the text of the coefficient is the last *count of the 52.
std::int32_t decSextToDigits(const decSext* n, std::int32_t* exponent, char* digits52,
                             std::int32_t* count);
// Reverses the byte order of the 24 bytes in place.
decSext* decSextByteSwap(decSext* n);

// --- Values and predicates ---
decSext* decSextZero(decSext* out);            // +0, exponent 0
decSext* decSextNaN(decSext* out);             // quiet NaN, payload 0, sign clear
std::uint32_t decSextIsNaN(const decSext* n);  // quiet or signalling
std::uint32_t decSextIsSignaling(const decSext* n);
std::uint32_t decSextIsInfinite(const decSext* n);
std::uint32_t decSextIsFinite(const decSext* n);
std::uint32_t decSextIsZero(const decSext* n);
std::uint32_t decSextIsSigned(const decSext* n);  // sign bit set (also -0 and -NaN)
// Digits of the coefficient (1 for zero and infinities; of the payload for a NaN).
std::uint32_t decSextDigits(const decSext* n);
// Exponent, or DECSEXT_Inf, DECSEXT_qNaN, DECSEXT_sNaN.
std::int32_t decSextGetExponent(const decSext* n);
// Same coefficient (a special value's payload, 0 for an infinity) with the given exponent,
// brought into range as an operation's result would be.
decSext* decSextSetExponent(decSext* n, decContext* ctx, std::int32_t exponent);

// --- Quiet copies (no conditions, NaNs copied as they are) ---
decSext* decSextCopy(decSext* out, const decSext* n);
decSext* decSextCopyAbs(decSext* out, const decSext* n);
decSext* decSextCopyNegate(decSext* out, const decSext* n);

// --- Arithmetic (General Decimal Arithmetic semantics; out may alias any operand) ---
decSext* decSextMinus(decSext* out, const decSext* a, decContext* ctx);  // 0 - a
decSext* decSextAbs(decSext* out, const decSext* a, decContext* ctx);
decSext* decSextAdd(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
decSext* decSextSubtract(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
decSext* decSextMultiply(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
decSext* decSextDivide(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
// Integer part of a / b, truncated; DEC_Division_impossible when it needs more than 52 digits.
decSext* decSextDivideInteger(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
// a - b * n, n the truncated quotient (sign of a).
decSext* decSextRemainder(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
// a - b * n, n the quotient rounded to the nearest integer, ties to even.
decSext* decSextRemainderNear(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
// a * b + c with a single rounding.
decSext* decSextFMA(decSext* out, const decSext* a, const decSext* b, const decSext* c,
                    decContext* ctx);
// -1, 0 or 1 (exponent 0), or NaN when either operand is a NaN.
decSext* decSextCompare(decSext* out, const decSext* a, const decSext* b, decContext* ctx);
// a rounded to the exponent of pattern; DEC_Invalid_operation (NaN) when the result would
// need more than 52 digits or the exponent is outside the format.
decSext* decSextQuantize(decSext* out, const decSext* a, const decSext* pattern, decContext* ctx);
// Same number with trailing coefficient zeros removed (zero becomes 0 with exponent 0).
decSext* decSextReduce(decSext* out, const decSext* a, decContext* ctx);
// a rounded to an integer with the given rounding code; no Inexact or Rounded.
decSext* decSextToIntegralValue(decSext* out, const decSext* a, decContext* ctx, int round);
// Square root rounded to 52 digits (the General Decimal Arithmetic square-root, which rounds
// half-even whatever the context's rounding); DEC_Invalid_operation for a value below zero.
decSext* decSextSquareRoot(decSext* out, const decSext* a, decContext* ctx);
