#!/usr/bin/python3
"""The rules of crash_replay.py once more, with what the kernel shows of each state: the
VM mounted every distinct state of a pack (crash-init.sh, exam_crash=states) and the probe
said which record it reads there and whether exam-login's start takes it for a login.
The kernel may show a damaged disk differently from mtools (it reads a file's first
cluster whatever the FAT says of it), and it is what exam-login sees.

Usage: crash_kernel_check.py LABEL PACK.json CONSOLE
Prints a summary, and exits 1 when a state breaks the rules.
"""

import collections
import json
import re
import sys

LINE = re.compile(r"^slot (\d+): state: (?:record (.+), login at start (yes|no)|(not mountable))$")


def main():
    label, index_path, console_path = sys.argv[1:4]
    index = json.load(open(index_path))
    seen = {}
    for line in open(console_path, errors="replace"):
        m = LINE.match(line.rstrip("\n"))
        if m:
            seen[int(m.group(1))] = (m.group(4) or m.group(2), m.group(3) == "yes")
    if len(seen) != len(index):
        print(f"{label}: kernel: the VM reported {len(seen)} of {len(index)} states", file=sys.stderr)
        return 1
    counts = collections.Counter()
    problems = []
    for slot, entry in enumerate(index):
        record, login = seen[slot]
        for side in entry["sides"]:
            counts[(side, record + (" (login at start)" if login and record not in ("new", "earlier") else ""))] += 1
        if "after" in entry["sides"] and (record != "new" or not login):
            problems.append(f"slot {slot} ({entry['digest'][:10]}): after the success message the kernel shows {record}, login at start {login}")
        elif record not in ("none", "earlier", "new", "not mountable") and login:
            problems.append(f"slot {slot} ({entry['digest'][:10]}): before the success message the kernel shows {record}, a login at start (lock-out)")
        if record != entry["host"] or login != entry["host_login"]:
            counts[("differs from mtools", f"kernel {record} / mtools {entry['host']}")] += 1
    print(f"{label}: kernel: {len(index)} distinct states mounted")
    for (side, record), n in sorted(counts.items()):
        print(f"{label}: kernel:   {side:6} {record}: {n}")
    for problem in problems[:20]:
        print(f"{label}: kernel: PROBLEM: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
