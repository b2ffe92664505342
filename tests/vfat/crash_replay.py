#!/usr/bin/python3
"""Rebuilds the disk states a power cut could leave from a block log of one login, and
checks each with fsck.fat, mtools, exam-disk and the program's own test for a login.

A disk with a volatile write cache keeps, at a cut, every write before the last flush
it completed and any subset of the writes after it. So for each flush epoch (the writes
between two flushes) the states are: everything before the epoch, plus a subset of the
epoch's writes applied in log order. Every subset is tried when the epoch has at most
BOUND writes; a longer epoch gets every prefix, every prefix with one write left out,
and a fixed-seed sample of further subsets, up to 2**BOUND in all.

The log's marker disk shows where the login call returned: a state counts as after the
success message when a cut after the marker can leave it, which is every state of the
epoch the marker falls in and of every later one (the writes of that epoch before the
marker were not flushed yet). The rules:
  after the message:  the whole new record, and a login for exam-login's start;
  before it:          no record, the earlier one, or the whole new one; a record file
                      that is none of these must not count as a login at start (that
                      would lock the candidate out).
The file-system damage fsck.fat finds is tabulated by kind, not judged.

Usage: crash_replay.py --log LOG --base IMAGE --new RECORD --earlier RECORD
         --probe PROBE --exam-disk EXAM_DISK --label TEXT [--bound N] [--sectors]
         [--jobs N] [--json OUT] [--keep DIR] [--samples DIR] [--pack FILE]
Exit status 0 when every state keeps the rules, 1 when one does not, 2 on bad input.
"""

import argparse
import collections
import hashlib
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import crash_log

SECTOR = 512
DISK, MARKER = "disk", "marker"
RECORD, TEMP, FOLDER, TAG = "::/Source/test20.nam", "::/Source/~TEST20.TMP", "::/Source", "::/RUN.TAG"


def epochs_of(events, sectors):
    """The disk's writes split at its flushes, and the epoch index at which each marker
    write (by its text) arrived."""
    epochs, current, markers, index = [], [], {}, 0
    for kind, export, offset, data in events:
        if export == MARKER:
            if kind == "W":
                markers[data.rstrip(b"\0").decode(errors="replace")] = (len(epochs), len(current))
            continue
        if export != DISK:
            continue
        if kind == "F":
            epochs.append(current)
            current = []
            continue
        pieces = [(offset, data)]
        if sectors:
            pieces = [(offset + at, data[at : at + SECTOR]) for at in range(0, len(data), SECTOR)]
        for piece in pieces:
            current.append((index, piece[0], piece[1]))
            index += 1
    epochs.append(current)
    return epochs, markers


def subsets(n, bound, rng):
    """Index tuples of the writes of an epoch of n writes to keep."""
    if n <= bound:
        for mask in range(1 << n):
            yield tuple(i for i in range(n) if mask >> i & 1)
        return
    chosen = set()
    for k in range(n + 1):
        chosen.add(tuple(range(k)))
        for left_out in range(k):
            chosen.add(tuple(i for i in range(k) if i != left_out))
    while len(chosen) < (1 << bound):
        chosen.add(tuple(i for i in range(n) if rng.random() < 0.5))
    yield from sorted(chosen)


def states(base, epochs, bound):
    """Yields (epoch, kept write indices, image bytes)."""
    rng = random.Random(15)
    before = bytearray(base)
    for number, writes in enumerate(epochs):
        for keep in subsets(len(writes), bound, rng):
            image = bytearray(before)
            for i in keep:
                _, offset, data = writes[i]
                image[offset : offset + len(data)] = data
            yield number, keep, bytes(image)
        for _, offset, data in writes:
            before[offset : offset + len(data)] = data


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, env=kw.get("env"), check=False)


# fsck.fat's report, as (path, finding) pairs with the numbers taken out.
FSCK_BENIGN = re.compile(
    r"^(fsck\.fat \d.*|Dirty bit is set\..*| Automatically removing dirty bit\.|"
    r"Leaving filesystem unchanged\.|\S+: \d+ files, \d+/\d+ clusters|\s*)$"
)


def fsck_findings(image_path):
    out = run(["fsck.fat", "-n", image_path])
    text = (out.stdout + out.stderr).decode(errors="replace")
    findings, path = [], "-"
    for line in text.splitlines():
        if FSCK_BENIGN.match(line):
            continue
        if line.startswith("/"):
            path = line.strip()
            continue
        if not line.startswith(" "):
            path = "-"
        finding = re.sub(r"\d+", "N", line.strip())
        findings.append((path, finding))
    return findings


def kinds_of(findings):
    """The kinds of damage the findings show, one per entry or part of the disk."""
    kinds = set()
    for path, finding in findings:
        name = path.upper()
        if name.endswith("/~TEST20.TMP"):
            kinds.add("temporary's entry names a free or short chain")
        elif name.endswith("/TEST20.NAM"):
            kinds.add("record's entry names a free or short chain")
        elif name == "/SOURCE" or name.startswith("/SOURCE/"):
            kinds.add("Source folder damaged")
        elif name == "/RUN.TAG":
            kinds.add("run tag's entry names a free or short chain")
        elif finding.startswith("Reclaimed"):
            kinds.add("lost clusters")
        elif finding.startswith("FATs differ but appear to be intact") or finding == "Using first FAT.":
            kinds.add("the second FAT behind the first")
        else:
            kinds.add("other: " + (path + " " if path != "-" else "") + finding)
    return kinds


def listing(image_path, folder):
    out = run(["mdir", "-a", "-b", "-i", image_path, folder])
    if out.returncode != 0:
        return None
    return [line.strip().upper() for line in out.stdout.decode(errors="replace").splitlines()]


def check_image(image, args, expected):
    """The verdict on one state."""
    with tempfile.TemporaryDirectory(dir=args.scratch) as scratch:
        image_path = os.path.join(scratch, "state.img")
        with open(image_path, "wb") as f:
            f.write(image)
        verdict = {"findings": fsck_findings(image_path)}
        root = listing(image_path, "::/") or []
        source = listing(image_path, FOLDER)
        verdict["tag"] = TAG.upper() in root
        verdict["folder"] = source is not None
        verdict["temporary"] = source is not None and TEMP.upper() in source
        drive = os.path.join(scratch, "drive")
        os.makedirs(os.path.join(drive, "Source") if source is not None else drive)
        record_bytes = None
        if source is not None and RECORD.upper() in source:
            out = run(["mtype", "-i", image_path, RECORD])
            record_bytes = out.stdout if out.returncode == 0 else b""
            with open(os.path.join(drive, "Source", "test20.nam"), "wb") as f:
                f.write(record_bytes)
        if record_bytes is None:
            verdict["record"] = "none"
        elif record_bytes == expected["new"]:
            verdict["record"] = "new"
        elif record_bytes == expected["earlier"]:
            verdict["record"] = "earlier"
        else:
            decodes = run([args.exam_disk, "read", os.path.join(drive, "Source", "test20.nam")])
            verdict["record"] = "%s (%d bytes)" % (
                "another record" if decodes.returncode == 0 else "not a record",
                len(record_bytes),
            )
        env = dict(os.environ, EXAM_LOGIN_DRIVE_A=drive, LC_ALL="C")
        start = run([args.probe, "login-at-start"], env=env)
        said = start.stdout.decode(errors="replace").strip()
        if said not in ("login at start: yes", "login at start: no"):
            raise RuntimeError(f"the probe's login-at-start said {said!r}: {start.stderr!r}")
        verdict["login_at_start"] = said.endswith("yes")
        status = run([args.exam_disk, "status"], env=env)
        verdict["status"] = [
            line for line in status.stdout.decode(errors="replace").splitlines()
            if "record" in line.lower()
        ]
    return verdict


def problems_of(verdict, after):
    record = verdict["record"]
    problems = []
    if after:
        if record != "new":
            problems.append(f"after the success message the record is {record}")
        elif not verdict["login_at_start"]:
            problems.append("after the success message start-up finds no login")
    elif record not in ("none", "earlier", "new"):
        if verdict["login_at_start"]:
            problems.append(f"before the success message: {record}, a login at start (lock-out)")
        if record.startswith("another record"):
            problems.append(f"before the success message: {record}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    for name in ("log", "base", "new", "earlier", "probe", "exam-disk", "label"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--bound", type=int, default=10)
    parser.add_argument("--sectors", action="store_true")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--json")
    parser.add_argument("--keep", help="a folder for the images of the states with problems")
    parser.add_argument("--samples", help="a folder for one image of each kind of damage")
    parser.add_argument("--pack", help="every distinct state's image, end to end, for the VM "
                        "to look at (crash_kernel_check.py); its index goes to PACK.json")
    args = parser.parse_args()
    args.scratch = tempfile.mkdtemp(prefix="crash-replay.")

    names, events = crash_log.read(args.log)
    if DISK not in names or MARKER not in names:
        print(f"{args.label}: the log has no {DISK} or {MARKER} export", file=sys.stderr)
        return 2
    with open(args.base, "rb") as f:
        base = f.read()
    expected = {}
    for which in ("new", "earlier"):
        with open(getattr(args, which), "rb") as f:
            expected[which] = f.read()
    epochs, markers = epochs_of(events, args.sectors)
    if "login returned" not in markers or "login starts" not in markers:
        print(f"{args.label}: the log holds no markers of the login: {sorted(markers)}",
              file=sys.stderr)
        return 2
    success_epoch = markers["login returned"][0]
    start_epoch = markers["login starts"][0]

    # Each distinct image is checked once; a state is after the message or before it.
    images, state_list = {}, []
    for number, keep, image in states(base, epochs, args.bound):
        digest = hashlib.sha1(image).hexdigest()
        images.setdefault(digest, image)
        state_list.append((number, keep, digest))
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        verdicts = dict(zip(images, pool.map(lambda i: check_image(i, args, expected), images.values())))

    counts = collections.Counter()
    kinds = collections.defaultdict(lambda: collections.Counter())
    records = collections.defaultdict(lambda: collections.Counter())
    problems = []
    seen = set()
    for number, keep, digest in state_list:
        after = number >= success_epoch
        side = "after" if after else ("during" if number >= start_epoch else "before")
        verdict = verdicts[digest]
        counts[side] += 1
        records[side][verdict["record"] + (" (login at start)" if verdict["login_at_start"] and
                                           verdict["record"] not in ("new", "earlier") else "")] += 1
        for kind in kinds_of(verdict["findings"]):
            kinds[kind][side] += 1
            sample = args.samples and os.path.join(
                args.samples, f"{args.label}-{re.sub('[^A-Za-z0-9]+', '-', kind)}.img".replace(":", "-"))
            if sample and not os.path.exists(sample):
                os.makedirs(args.samples, exist_ok=True)
                with open(sample, "wb") as f:
                    f.write(images[digest])
        for problem in problems_of(verdict, after):
            problems.append((number, keep, digest, problem))
            if args.keep and digest not in seen:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, f"{args.label}-{digest[:10]}.img"), "wb") as f:
                    f.write(images[digest])
            seen.add(digest)

    if args.pack:
        sides = collections.defaultdict(set)
        for number, _, digest in state_list:
            sides[digest].add("after" if number >= success_epoch else "before")
        with open(args.pack, "wb") as f:
            for image in images.values():
                f.write(image)
        with open(args.pack + ".json", "w") as f:
            json.dump([{"digest": d, "sides": sorted(sides[d]), "host": verdicts[d]["record"],
                        "host_login": verdicts[d]["login_at_start"]} for d in images], f)

    writes = sum(len(e) for e in epochs)
    print(f"{args.label}: {writes} writes in {len(epochs)} flush epochs, success in epoch "
          f"{success_epoch}; {len(state_list)} states ({len(images)} distinct): "
          f"{counts['before']} before the login, {counts['during']} during it, "
          f"{counts['after']} after the success message")
    for side in ("before", "during", "after"):
        for record, n in sorted(records[side].items()):
            print(f"{args.label}:   {side:6} record {record}: {n}")
    for kind in sorted(kinds):
        c = kinds[kind]
        print(f"{args.label}:   fsck: {kind}: {c['before'] + c['during']} before the message, "
              f"{c['after']} after")
    for number, keep, digest, problem in problems[:20]:
        print(f"{args.label}: PROBLEM: epoch {number}, writes kept {list(keep)} "
              f"(image {digest[:10]}): {problem}")
    if len(problems) > 20:
        print(f"{args.label}: ... and {len(problems) - 20} more problems")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({
                "label": args.label, "writes": writes, "epochs": len(epochs),
                "success_epoch": success_epoch, "states": len(state_list),
                "distinct": len(images), "counts": counts, "records": records,
                "kinds": kinds, "problems": len(problems),
                "flushes": sum(1 for e in events if e[0] == "F" and e[1] == DISK),
                "bytes_written": sum(len(e[3]) for e in events if e[0] == "W" and e[1] == DISK),
            }, f)
    subprocess.run(["rm", "-rf", args.scratch], check=False)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
