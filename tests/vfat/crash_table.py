#!/usr/bin/python3
"""The closing table of crash-states.sh: one row per logged login, from the summaries
crash_replay.py wrote (--json)."""

import json
import sys


def main():
    rows = [json.load(open(path)) for path in sys.argv[1:]]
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
