"""Runs benchmark executables in interleaved rounds and prints the ratio table.

Benchmark names are CASE/IMPL[/real_time][/threads:N]; IMPL "qzb" is ours, any other is an
anchor. In each round every case's implementations run one right after another (ours first
in even rounds, last in odd ones), so that both sides of a ratio meet the same machine
state. The ratio of a round is our time divided by the anchor's (below 1: ours is faster);
the table gives its minimum, median and maximum over the rounds, and the cost per item or
per KiB where the benchmark counts items or bytes.

Usage: bench_run.py [--rounds N] [--filter REGEX] [--cpu CPU] [--min-time SECONDS]
                    --work DIR EXECUTABLE...
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

SUFFIX = re.compile(r"/(real_time|manual_time|threads:\d+|min_time:[^/]+|iterations:\d+|repeats:\d+)")


def split_name(name):
    """(case, impl) of a full benchmark name; a thread count stays with the case."""
    threads = re.search(r"/threads:(\d+)", name)
    base = SUFFIX.sub("", name)
    case, _, impl = base.rpartition("/")
    if threads:
        case += " x" + threads.group(1)
    return case, impl


def command(executable, cpu):
    return (["taskset", "-c", cpu] if cpu else []) + [executable]


def list_benchmarks(executable, regex, cpu):
    out = subprocess.run(
        command(executable, cpu) + ["--benchmark_list_tests=true", f"--benchmark_filter={regex}"],
        check=True, capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if line.strip()]


def plan_rounds(names, rounds):
    """Plan lines (round, name): each case's implementations next to each other."""
    cases = {}
    for name in names:
        case, impl = split_name(name)
        cases.setdefault(case, []).append((impl != "qzb", name))
    lines = []
    for r in range(rounds):
        for members in cases.values():
            ordered = [name for _, name in sorted(members)]
            if r % 2 == 1:
                ordered.reverse()
            lines += [(r, name) for name in ordered]
    return lines


def run(executable, names, args, results):
    plan = os.path.join(args.work, os.path.basename(executable) + ".plan")
    with open(plan, "w") as f:
        for r, name in plan_rounds(names, args.rounds):
            f.write(f"{r}\t{name}\n")
    subprocess.run(command(executable, args.cpu) + [
        f"--qzb_plan={plan}", f"--qzb_results={results}", f"--benchmark_min_time={args.min_time}"],
        check=True, stderr=subprocess.DEVNULL if not args.verbose else None)


def read_results(path):
    """{case: {impl: {round: (ns, ns per item, ns per byte, error)}}} in first-seen order."""
    table = {}
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 6:
                continue
            r, name, ns, item, byte, error = fields[:6]
            case, impl = split_name(name)
            unit = (float(item), "ns/item") if item else (float(byte) * 1024 / 1000, "us/KiB") if byte else None
            table.setdefault(case, {}).setdefault(impl, {})[int(r)] = (float(ns), unit, error)
    return table


def fmt(value, width, digits=2):
    return f"{value:{width}.{digits}f}" if value is not None else " " * (width - 1) + "-"


def print_table(table):
    rows = []
    for case, impls in table.items():
        ours = impls.get("qzb", {})
        anchors = [impl for impl in impls if impl != "qzb"] or [None]
        for anchor in anchors:
            theirs = impls.get(anchor, {}) if anchor else {}
            errors = {e for runs in (ours, theirs) for _, _, e in runs.values() if e}
            ratios = [ours[r][0] / theirs[r][0] for r in ours if r in theirs and theirs[r][0] > 0]

            def median_of(runs, index):
                values = [v[index] for v in runs.values()]
                if index == 1:
                    values = [v[0] for v in values if v]
                return statistics.median(values) if values else None

            units = [v[1][1] for v in list(ours.values()) + list(theirs.values()) if v[1]]
            rows.append((case, anchor or "-", median_of(ours, 0), median_of(theirs, 0),
                         median_of(ours, 1), median_of(theirs, 1), units[0] if units else "",
                         min(ratios) if ratios else None,
                         statistics.median(ratios) if ratios else None,
                         max(ratios) if ratios else None, len(ratios), "; ".join(sorted(errors))))
    w = max([len(r[0]) for r in rows] + [4])
    print(f"{'case':<{w}}  {'anchor':<12} {'qzb ns':>11} {'anchor ns':>11} {'qzb/unit':>9} "
          f"{'anch/unit':>9} {'unit':<7} {'min':>6} {'median':>6} {'max':>6} {'n':>2}")
    for case, anchor, ours, theirs, ou, tu, unit, lo, mid, hi, n, errors in rows:
        print(f"{case:<{w}}  {anchor:<12} {fmt(ours, 11)} {fmt(theirs, 11)} {fmt(ou, 9, 3)} "
              f"{fmt(tu, 9, 3)} {unit:<7} {fmt(lo, 6)} {fmt(mid, 6)} {fmt(hi, 6)} {n:>2}"
              + (f"  ERROR {errors}" if errors else ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default=".")
    parser.add_argument("--cpu", default="")
    parser.add_argument("--min-time", default="0.2")
    parser.add_argument("--work", required=True)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("executables", nargs="+")
    args = parser.parse_args()
    results = os.path.join(args.work, "results.tsv")
    if os.path.exists(results):
        os.remove(results)
    for executable in args.executables:
        names = list_benchmarks(executable, args.filter, args.cpu)
        if names:
            run(executable, names, args, results)
    if not os.path.exists(results):
        sys.exit("no benchmark matches " + args.filter)
    print_table(read_results(results))


if __name__ == "__main__":
    main()
