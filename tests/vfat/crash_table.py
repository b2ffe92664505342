#!/usr/bin/python3
"""The closing table of crash-states.sh: one row per logged login, from the summaries
crash_replay.py wrote (--json). With --markdown, the same rows as the table of
docs/crash-states.md: what the record is in the states a cut can leave before and after
the success message, and the damage fsck.fat finds.

Usage: crash_table.py [--markdown] SUMMARY.json..."""

import json
import sys

DISKS = ("fresh", "source", "earlier", "interrupted")


def plain(rows):
    kinds = sorted({kind for row in rows for kind in row["kinds"]})
    print("crash states: configuration | writes/flushes | states (distinct) before/during/after"
          " | problems | damage found by fsck.fat, states before the message + after")
    for row in rows:
        c = row["counts"]
        found = "; ".join(
            "%s %d+%d" % (kind, row["kinds"][kind].get("before", 0) + row["kinds"][kind].get("during", 0),
                          row["kinds"][kind].get("after", 0))
            for kind in kinds if kind in row["kinds"])
        print("crash states: %s | %d/%d | %d (%d) %d/%d/%d | %d | %s" % (
            row["label"], row["writes"], row["flushes"], row["states"], row["distinct"],
            c.get("before", 0), c.get("during", 0), c.get("after", 0), row["problems"],
            found or "none"))


def records(row, sides):
    merged = {}
    for side in sides:
        for record, n in row["records"].get(side, {}).items():
            merged[record] = merged.get(record, 0) + n
    return ", ".join("%s %d" % (record, n) for record, n in
                     sorted(merged.items(), key=lambda item: (-item[1], item[0]))) or "-"


def markdown(rows):
    def order(row):
        disk, options, writeback = row["label"].split(":")[:3]
        return (DISKS.index(disk) if disk in DISKS else len(DISKS), options, writeback)

    print("| disk | mount options | writeback | writes / flushes | states (distinct) "
          "| record before the message | record after it | damage fsck.fat finds "
          "(states before + after) | broken rules |")
    print("|---|---|---|---|---|---|---|---|---|")
    for row in sorted(rows, key=order):
        disk, options, writeback = row["label"].split(":")[:3]
        damage = "; ".join(
            "%s %d+%d" % (kind, sides.get("before", 0) + sides.get("during", 0), sides.get("after", 0))
            for kind, sides in sorted(row["kinds"].items())) or "none"
        print("| %s | `%s` | %s | %d / %d | %d (%d) | %s | %s | %s | %d |" % (
            disk, options.replace("+", ","), writeback, row["writes"], row["flushes"],
            row["states"], row["distinct"], records(row, ("before", "during")),
            records(row, ("after",)), damage, row["problems"]))


def main():
    args = sys.argv[1:]
    as_markdown = bool(args) and args[0] == "--markdown"
    if as_markdown:
        args = args[1:]
    rows = [json.load(open(path)) for path in args]
    (markdown if as_markdown else plain)(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
