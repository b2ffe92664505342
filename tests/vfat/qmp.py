#!/usr/bin/env python3
"""Plugs and pulls USB sticks of a running qemu through its QMP socket.

    qmp.py SOCKET plug ID IMAGE [SERIAL]   the image as block node ID, then a removable
                                           usb-storage device ID on the xHCI bus xhci.0
                                           (--fixed: one the kernel calls not removable)
    qmp.py SOCKET pull ID                  device_del ID, waits for qemu's DEVICE_DELETED
                                           of it, then closes the image (blockdev-del)
    qmp.py SOCKET read ID                  prints how many bytes the guest has read from
                                           the stick ID so far
  plug --read-bps N: the stick's reads are throttled to N bytes a second (a throttle
  group of its own), so that a test can pull it out while the guest is reading

Each call connects on its own (qemu's QMP server takes one client at a time) and before
it sends its command, so the event it waits for cannot pass unseen. Exits non-zero with
qemu's error on stderr when a command fails or qemu goes away; the wait for the event is
bounded by --timeout seconds (default 60).
"""

import argparse
import json
import socket
import sys
import time


class QmpError(Exception):
    pass


class Qmp:
    def __init__(self, path, timeout):
        self.deadline = time.monotonic() + timeout
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.reader = self.sock.makefile("rb")
        greeting = self.message()
        if "QMP" not in greeting:
            raise QmpError(f"not a QMP greeting: {greeting}")
        self.events = []
        self.command("qmp_capabilities")

    def message(self):
        remaining = self.deadline - time.monotonic()
        if remaining <= 0:
            raise QmpError("timed out waiting for qemu")
        self.sock.settimeout(remaining)
        line = self.reader.readline()
        if not line:
            raise QmpError("qemu closed the QMP connection")
        return json.loads(line)

    def command(self, name, **arguments):
        request = {"execute": name}
        if arguments:
            request["arguments"] = arguments
        self.sock.sendall(json.dumps(request).encode() + b"\n")
        while True:
            reply = self.message()
            if "event" in reply:
                self.events.append(reply)
            elif "error" in reply:
                raise QmpError(f"{name}: {reply['error'].get('desc', reply['error'])}")
            elif "return" in reply:
                return reply["return"]

    def wait_event(self, name, **data):
        def matches(event):
            return event["event"] == name and all(
                event.get("data", {}).get(k) == v for k, v in data.items())
        while True:
            for event in self.events:
                if matches(event):
                    return event
            self.events.clear()
            reply = self.message()
            if "event" in reply:
                self.events.append(reply)


def plug(qmp, stick, image, serial, removable=True, read_bps=None):
    image_node = {"driver": "raw", "file": {"driver": "file", "filename": image}}
    if read_bps:
        qmp.command("object-add", **{"qom-type": "throttle-group", "id": f"{stick}-limit",
                                     "limits": {"bps-read": read_bps}})
        qmp.command("blockdev-add", **image_node, **{"node-name": f"{stick}-image"})
        qmp.command("blockdev-add", **{"driver": "throttle", "node-name": stick,
                                       "throttle-group": f"{stick}-limit",
                                       "file": f"{stick}-image"})
    else:
        qmp.command("blockdev-add", **image_node, **{"node-name": stick})
    device = {"driver": "usb-storage", "bus": "xhci.0", "drive": stick, "id": stick,
              "removable": removable}
    if serial:
        device["serial"] = serial
    qmp.command("device_add", **device)


def pull(qmp, stick):
    qmp.command("device_del", id=stick)
    qmp.wait_event("DEVICE_DELETED", device=stick)
    qmp.command("blockdev-del", **{"node-name": stick})
    nodes = {node["node-name"] for node in qmp.command("query-named-block-nodes")}
    if f"{stick}-image" in nodes:
        qmp.command("blockdev-del", **{"node-name": f"{stick}-image"})
        qmp.command("object-del", id=f"{stick}-limit")


def read_bytes(qmp, stick):
    # The device's own count, kept where the guest's reads arrive: its backend, whose
    # first node is the stick's.
    for stats in qmp.command("query-blockstats"):
        if stats.get("node-name") == stick:
            return stats["stats"]["rd_bytes"]
    raise QmpError(f"no block node {stick}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("socket")
    sub = parser.add_subparsers(dest="verb", required=True)
    p = sub.add_parser("plug")
    p.add_argument("id")
    p.add_argument("image")
    p.add_argument("serial", nargs="?")
    p.add_argument("--fixed", action="store_true")
    p.add_argument("--read-bps", type=int)
    p = sub.add_parser("pull")
    p.add_argument("id")
    p = sub.add_parser("read")
    p.add_argument("id")
    args = parser.parse_args()
    try:
        qmp = Qmp(args.socket, args.timeout)
        if args.verb == "plug":
            plug(qmp, args.id, args.image, args.serial, not args.fixed, args.read_bps)
        elif args.verb == "read":
            print(read_bytes(qmp, args.id))
        else:
            pull(qmp, args.id)
    except (OSError, QmpError) as error:
        print(f"qmp: {args.verb} {args.id}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
