#!/usr/bin/env python3
"""Plugs and pulls USB sticks of a running qemu through its QMP socket.

    qmp.py SOCKET plug ID IMAGE [SERIAL]   the image as block node ID, then a removable
                                           usb-storage device ID on the xHCI bus xhci.0
                                           (--fixed: one the kernel calls not removable)
    qmp.py SOCKET pull ID                  device_del ID, waits for qemu's DEVICE_DELETED
                                           of it, then closes the image (blockdev-del)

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


def plug(qmp, stick, image, serial, removable=True):
    qmp.command("blockdev-add", **{"driver": "raw", "node-name": stick,
                                   "file": {"driver": "file", "filename": image}})
    device = {"driver": "usb-storage", "bus": "xhci.0", "drive": stick, "id": stick,
              "removable": removable}
    if serial:
        device["serial"] = serial
    qmp.command("device_add", **device)


def pull(qmp, stick):
    qmp.command("device_del", id=stick)
    qmp.wait_event("DEVICE_DELETED", device=stick)
    qmp.command("blockdev-del", **{"node-name": stick})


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
    p = sub.add_parser("pull")
    p.add_argument("id")
    args = parser.parse_args()
    try:
        qmp = Qmp(args.socket, args.timeout)
        if args.verb == "plug":
            plug(qmp, args.id, args.image, args.serial, not args.fixed)
        else:
            pull(qmp, args.id)
    except (OSError, QmpError) as error:
        print(f"qmp: {args.verb} {args.id}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
