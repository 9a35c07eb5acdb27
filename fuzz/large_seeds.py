#!/usr/bin/env python3
"""Writes large structured seed inputs for the fuzz targets: thousands of distinct names,
long lists and long lines, each within the largest input a target accepts. The committed
corpora hold small hand-made cases; these reach the paths whose cost grows with size.

Usage: fuzz/large_seeds.py OUTPUT_DIR      writes OUTPUT_DIR/<target>/<seed>
       fuzz/large_seeds.py --largest-input prints the input limit of the targets
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent


def largest_input():
    text = (HERE / "fuzz_input.h").read_text()
    shift = re.search(r"std::size_t\{1\} << (\d+)", text)
    return 1 << int(shift.group(1))


def names(count, prefix="n"):
    return [f"{prefix}{i}" for i in range(count)]


def fit(text, limit):
    data = text.encode("utf-8") if isinstance(text, str) else text
    return data[:limit]


def seeds(limit):
    many = 20000
    long_line = "x" * (limit // 2)
    nul = "\0"
    yield "uri_fuzz", "long_repository_path", "qzr://server/" + "/".join(names(many, "f")) + "/leaf(Type)"
    yield "uri_fuzz", "long_work_table", "qzwt://t?" + ",".join(f"c{i}=4'v{i}'" for i in range(many)) + "#start=1,count=2"
    yield "uri_fuzz", "long_data_uri", "qzd://src.ODBC/" + "%41" * (limit // 8) + "/b/c/item"
    yield "work_table_uri_fuzz", "many_columns", "t?" + ",".join(f"c{i}={1 + i % 5}'v{i}'" for i in range(many))
    yield "work_table_uri_fuzz", "many_untyped_columns", "t?" + ",".join(names(many, "col"))
    yield "work_table_uri_fuzz", "long_value", "t?c=4'" + long_line + "'#start=5"
    yield "attribute_parser_fuzz", "many_entries", ";".join(f"a{i}=v{i}" for i in range(many))
    yield "attribute_parser_fuzz", "nested_value", "a=" + "(" * 5000 + "x=y" + ")" * 5000
    yield "template_fuzz", "many_variables", "".join(f"{{v{i}}} " for i in range(many)) + nul + nul.join(names(many, "value"))
    yield "template_fuzz", "many_lists", "".join(f"[l{i}]" for i in range(many)) + nul + "a"
    yield "template_fuzz", "long_text", long_line + "{x}" + nul + "y"
    yield "config_file_fuzz", "many_entries", "".join(f"#c{i}\nK{i}=V{i}\n" for i in range(many))
    yield "config_file_fuzz", "long_line", "K=" + long_line + "\n"
    yield "config_edit_fuzz", "many_edits", "".join(f"K{i}=V{i}\n" for i in range(many)) + nul + "".join(
        f"S K{i}=W{i}\x1eC K{i}=c{i}\x1eD K{i + 1}\x1e" for i in range(0, many, 2)) + "R"
    yield "auth_store_fuzz", "many_users", "qzbase credential store 1\n" + "".join(
        f"user\tu{i}\tCORP\tu{i}@CORP\tnot-a-hash\ncredential\tu{i}\tHR\th{i}\tAbc\n" for i in range(many // 2))
    yield "auth_location_fuzz", "long_location", "file:" + "/d" * (limit // 4)
    yield "mail_writers_fuzz", "long_values", nul.join(
        [", ".join(f"u{i}@x.org" for i in range(2000)), "From <f@x.org>", "é" * 5000,
         ("line " * 400 + "\r\n") * 200, "name.txt", long_line[: limit // 4]])
    yield "uri_unescape_fuzz", "many_escapes", "%41%7a" * (limit // 8)
    yield "assign_bytes_fuzz", "long_text", b"\xff\xff" + ("é" * (limit // 4)).encode()
    yield "ucs2_fuzz", "long_text", "ü€𝄞" * (limit // 16)
    yield "string_ops_fuzz", "long_text", "ab" * 2000 + nul + "b" + nul + "cc"
    yield "string_format_fuzz", "many_directives", "%s%d" * 2000 + nul + "x" * 64
    yield "text_fuzz", "long_line", "\x01" + long_line
    yield "text_fuzz", "many_lines", "\x01" + "line\r\n" * (limit // 8)
    yield "delimited_fuzz", "many_fields", ",\x01" + ",".join(names(many)) + "\n"
    yield "delimited_fuzz", "long_quoted", ",\x01\"" + long_line + "\"\n"
    yield "determine_type_fuzz", "long_digits", "1" * 5000
    yield "date_parse_fuzz", "long_text", "2024-01-01" + " " * 5000
    yield "decsext_fuzz", "long_mantissa", "0." + "0" * 1999 + "1e2400"
    yield "real_fuzz", "long_mantissa", "\x00" + "1" + "0" * 2000 + "e-2400"
    yield "utf8_fuzz", "long_text", "é" * (limit // 4)
    yield "variant_raw_fuzz", "long_string", "\x04\x00" + "s" * (limit // 2)
    yield "option_masking_fuzz", "many_options", "".join(f"K{i}_PASSWORD\0v{i}\0" for i in range(2000))
    yield "msgcatalog_fuzz", "many_messages", "\x00" + "".join(f"{i}\ttext %s {i}\n" for i in range(1, many))


def main():
    if sys.argv[1:] == ["--largest-input"]:
        print(largest_input())
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    limit = largest_input()
    for target, name, text in seeds(limit):
        directory = out / target
        directory.mkdir(parents=True, exist_ok=True)
        (directory / name).write_bytes(fit(text, limit))


if __name__ == "__main__":
    main()
