#!/usr/bin/env python3
"""Generates tests/data/date/weekdays.txt from Python's datetime (proleptic Gregorian).

One line per year from 1 to 9999, fields separated by tabs:

    year  serial  weekdays

serial is the day number of 1 January of the year counted from 1899-12-30 (day 0), and
weekdays has twelve digits, the weekday of the first day of each month, 0 for Sunday to 6
for Saturday. Lines starting with "#" are comments.

Usage: gen_weekday_table.py [output file]   (default: tests/data/date/weekdays.txt beside
this script's tests/ directory).
"""

import datetime
import os
import sys

EPOCH = datetime.date(1899, 12, 30)


def weekday(d):
    # isoweekday: Monday 1 .. Sunday 7; the table counts from Sunday 0.
    return d.isoweekday() % 7


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "data", "date", "weekdays.txt")
    path = sys.argv[1] if len(sys.argv) > 1 else default
    with open(path, "w") as out:
        out.write("# year\tserial of 1 January\tweekdays of the 1st of each month\n")
        for year in range(1, 10000):
            first = datetime.date(year, 1, 1)
            days = "".join(str(weekday(datetime.date(year, m, 1))) for m in range(1, 13))
            out.write(f"{year}\t{(first - EPOCH).days}\t{days}\n")


if __name__ == "__main__":
    main()
