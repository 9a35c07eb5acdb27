#!/usr/bin/env python3
"""Generates the QzbReal case tables in tests/data/real/ from Python's decimal module.

Each line of a table is one case, fields separated by tabs:

    operation  operand  operand-or-number  ->  result  flags

Operands are the texts given to QzbReal::assign(const char*); the real reduces them. For the
arithmetic operations the second field is the other operand; for round the number of places;
for asstring the width. Results are numeric strings in to-scientific-string form (exponent
kept, "NaN" for null), or for asstring the rendered text ("(null)" for a null string).
Flags: "t" the truncated bit (of the receiver for add, sub, mul and div; of the result for
sqrt), "e" the error flag, "-" for neither. Lines starting with "#" are comments.

Usage: gen_real_cases.py [output directory]   (default: tests/data/real beside this
script's tests/ directory). The random seed is fixed, so the tables are reproducible.
"""

import decimal
import os
import random
import sys

from decimal import Decimal as D

PREC = 52
EMAX = 98304
EMIN = -98303
ETINY = EMIN - PREC + 1
ETOP = EMAX - PREC + 1
MAX_WIDTH = 61


def context(rounding=decimal.ROUND_HALF_EVEN):
    return decimal.Context(prec=PREC, Emax=EMAX, Emin=EMIN, clamp=1, rounding=rounding, traps=[])


def stored(text):
    """The value QzbReal::assign(text) keeps: rounded to 52 digits and reduced."""
    value = context().create_decimal(text)
    return value if value.is_nan() else context().normalize(value)


def any_condition(ctx):
    return any(ctx.flags.values())


def arithmetic(name, a, b):
    ctx = context()
    result = {
        "add": ctx.add,
        "sub": ctx.subtract,
        "mul": ctx.multiply,
        "div": ctx.divide,
    }[name](stored(a), stored(b))
    if ctx.flags[decimal.Inexact]:
        flags = "t"
    elif any_condition(ctx):
        flags = "e"
    else:
        flags = "-"
    return str(result), flags


def square_root(a):
    value = stored(a)
    if value.is_nan():
        return "NaN", "e"
    ctx = context()
    result = ctx.sqrt(value)
    if ctx.flags[decimal.InvalidOperation]:
        return "NaN", "e"
    truncated = ctx.flags[decimal.Inexact] or ctx.flags[decimal.Overflow] or ctx.flags[
        decimal.Underflow]
    return str(result), "t" if truncated else "-"


def rounded(a, places):
    value = stored(a)
    if places == 0:
        return str(value)
    if value.is_nan() or not ETINY <= -places <= ETOP:
        return "NaN"
    ctx = context(decimal.ROUND_HALF_UP)
    result = ctx.quantize(value, D(1).scaleb(-places))
    return "NaN" if result.is_nan() else str(result)


def floor(a):
    value = stored(a)
    if value.is_nan():
        return "NaN"
    if not value.is_signed():
        return str(value.to_integral_value(rounding=decimal.ROUND_FLOOR))
    cut = value.copy_abs().to_integral_value(rounding=decimal.ROUND_FLOOR)
    return str(cut.copy_negate())


def ceiling(a):
    return str(stored(a).to_integral_value(rounding=decimal.ROUND_CEILING))


def modulo(a, b):
    ctx = context()
    result = ctx.remainder_near(stored(a), stored(b))
    return "NaN" if any_condition(ctx) or result.is_nan() else str(result)


def as_string(text, width):
    """The width-bounded rendering of QzbReal::asString(width)."""
    if width < 1:
        return None
    width = min(width, MAX_WIDTH)
    value = stored(text)
    if value.is_nan():
        return None
    if value.is_infinite():
        rendered = "-Infinity" if value.is_signed() else "Infinity"
        return rendered if len(rendered) <= width else None
    if value.is_zero():
        return "0"
    sign, digit_tuple, exponent = context().normalize(value).as_tuple()
    digits = "".join(str(d) for d in digit_tuple)
    count = len(digits)
    n = 1 if sign else 0
    integer_digits = max(exponent + count, 0)
    form = "plain"
    if integer_digits + n > width or integer_digits > PREC:
        if exponent <= 0 or n + count > width:
            return None
        form = "A"
    elif exponent < 0 and integer_digits == 0 and width < -exponent + n - count + 3:
        form = "B"
    field = ""
    if form == "plain":
        if integer_digits > count:
            integer, fraction = digits + "0" * exponent, ""
        elif integer_digits > 0:
            integer, fraction = digits[:integer_digits], digits[integer_digits:]
        else:
            integer, fraction = "0", "0" * (-exponent - count) + digits
    else:
        adjusted = exponent + count - 1
        field = "E" + ("-" if adjusted < 0 else "+") + str(abs(adjusted))
        needed = len(field) + count + (1 if count > 1 else 0) if form == "A" else len(field) + 1
        if needed > width:
            return None
        integer, fraction = digits[0], digits[1:]
    budget = width
    out = ""
    if n:
        out += "-"
        budget -= 1
    out += integer
    budget -= len(integer)
    if fraction and budget > 1:
        budget -= 1
        cut = fraction[:budget]
        cut = cut.rstrip("0") or "0"
        out += "." + cut
    return out + field


def money(rng):
    places = rng.randint(2, 6)
    units = rng.randint(0, 10**rng.randint(1, 12))
    text = "%d.%0*d" % (units, places, rng.randint(0, 10**places - 1))
    return ("-" if rng.random() < 0.3 else "") + text


def long_number(rng):
    digits = rng.randint(30, 52)
    coefficient = str(rng.randint(10**(digits - 1), 10**digits - 1))
    return ("-" if rng.random() < 0.3 else "") + coefficient + "E" + str(rng.randint(-70, 30))


def small_integer(rng):
    return str(rng.randint(-50, 50))


SPECIAL = [
    "0", "-0", "0.000", "1E+10", "1", "-1", "0.1", "0.2", "3", "7", "1E+60", "1E-60",
    "9" * 52, "-" + "9" * 52, "9.999999999999999999999999999999999999999999999999999E+98304",
    "1E-98354", "1E-98303", "Infinity", "-Infinity", "2.5", "-2.5", "0.5", "-0.5", "1250",
    "123.456", "0.0001234", "12345600", "1E+51", "1E+52", "-5E+100",
]


def operand(rng):
    kind = rng.random()
    if kind < 0.35:
        return money(rng)
    if kind < 0.65:
        return long_number(rng)
    if kind < 0.8:
        return small_integer(rng)
    return rng.choice(SPECIAL)


def write_table(path, header, rows):
    with open(path, "w", encoding="ascii") as f:
        f.write("# " + header + "\n# Generated by tests/decimal/gen_real_cases.py.\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "real")
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(20261218)

    rows = []
    for name in ("add", "sub", "mul", "div"):
        for _ in range(60):
            a, b = operand(rng), operand(rng)
            result, flags = arithmetic(name, a, b)
            rows.append([name, a, b, "->", result, flags])
    for a, b in [("1", "3"), ("1", "0"), ("0", "0"), ("1E+60", "1"), ("Infinity", "-Infinity"),
                 ("1E+60", "1E+10"), ("9" * 52, "1"), ("1E-98354", "0.1")]:
        for name in ("add", "sub", "mul", "div"):
            result, flags = arithmetic(name, a, b)
            rows.append([name, a, b, "->", result, flags])
    write_table(os.path.join(out_dir, "arithmetic.txt"),
                "QzbReal add, sub, mul and div: receiver, other -> result, flags", rows)

    rows = []
    for _ in range(50):
        a = operand(rng)
        result, flags = square_root(a)
        rows.append(["sqrt", a, "", "->", result, flags])
        places = rng.randint(-6, 8)
        rows.append(["round", a, str(places), "->", rounded(a, places), "-"])
        rows.append(["floor", a, "", "->", floor(a), "-"])
        rows.append(["ceil", a, "", "->", ceiling(a), "-"])
        b = operand(rng)
        rows.append(["mod", a, b, "->", modulo(a, b), "-"])
    for a in ["2", "-4", "0", "-0", "1E-98354", "Infinity", "100", "0.01"]:
        result, flags = square_root(a)
        rows.append(["sqrt", a, "", "->", result, flags])
    for a, b in [("7", "4"), ("5", "4"), ("6", "4"), ("7", "0"), ("1E+60", "7"), ("-7", "4")]:
        rows.append(["mod", a, b, "->", modulo(a, b), "-"])
    write_table(os.path.join(out_dir, "rounding.txt"),
                "QzbReal sqrt, round, floor, ceil, mod: operand, other or places -> result, flags",
                rows)

    rows = []
    for _ in range(120):
        a = operand(rng)
        width = rng.choice([61, 61, rng.randint(1, 20), rng.randint(1, 61)])
        rendered = as_string(a, width)
        rows.append(["asstring", a, str(width), "->", "(null)" if rendered is None else rendered,
                     "-"])
    for a in SPECIAL:
        for width in (1, 2, 3, 4, 5, 6, 7, 8, 61):
            rendered = as_string(a, width)
            rows.append(["asstring", a, str(width), "->",
                         "(null)" if rendered is None else rendered, "-"])
    write_table(os.path.join(out_dir, "asstring.txt"),
                "QzbReal asString(width): operand, width -> text", rows)


if __name__ == "__main__":
    main()
