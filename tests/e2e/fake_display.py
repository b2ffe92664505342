#!/usr/bin/env python3
"""An X display that never serves: a listener for start-up tests of displays that
cannot be reached or stop answering.

    fake_display.py tcp|abstract|file MODE

Listens on 127.0.0.1 port 6000 + N (tcp), on the abstract socket "/tmp/.X11-unix/XN"
(abstract) or on the socket file of that name (file), for the first free N from 200 up,
prints "ready N" and serves until killed, with a line for each connection it takes
("accepted") and, in stall mode, for the set-up it answers ("set-up answered") and each
request that then goes unanswered ("request"). MODE:
  silent   accept, read whatever comes, never answer
  close    accept and close at once
  drop     never accept: the queue is kept full, so the kernel drops further
           connection requests (TCP) or holds them waiting (unix sockets)
  stall    answer the connection set-up (one screen), then read and never answer
"""

import os
import signal
import socket
import struct
import sys
import threading

FIRST_DISPLAY = 200
LAST_DISPLAY = 999


def setup_reply():
    """A successful connection set-up: X11.0, one 640x480 screen, no formats."""
    vendor = b"fake"
    screen = struct.pack(
        "<IIIIIHHHHHHIBBBB",
        0x100,  # root window
        0x20,  # default colormap
        0xFFFFFF,  # white pixel
        0,  # black pixel
        0,  # current input masks
        640, 480, 169, 127,  # size in pixels and millimetres
        1, 1,  # installed colormaps, min and max
        0x21,  # root visual
        0, 0, 24,  # backing stores, save unders, root depth
        0,  # allowed depths
    )
    body = struct.pack(
        "<IIIIHHBBBBBBBBI",
        1,  # release
        0x200000,  # resource id base
        0x1FFFFF,  # resource id mask
        0,  # motion buffer size
        len(vendor),
        0xFFFF,  # maximum request length
        1,  # screens
        0,  # pixmap formats
        0, 0, 32, 32, 8, 255,  # byte orders, scanline unit and pad, keycodes
        0,
    ) + vendor + screen
    assert len(body) % 4 == 0
    return struct.pack("<BBHHH", 1, 0, 11, 0, len(body) // 4) + body


def lock_path(display):
    return "/tmp/.X%d-lock" % display


def listener(kind, display, backlog):
    """A listening socket for DISPLAY, and the sockets it needs kept open. For the unix
    kinds the display's lock file is taken first, as X servers take it, so no other
    server or fake uses the number."""
    if kind == "tcp":
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.bind(("127.0.0.1", 6000 + display))
        sock.listen(backlog)
        return sock, []
    lock = os.open(lock_path(display), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
    try:
        os.write(lock, b"%10d\n" % os.getpid())
        os.close(lock)
        path = "/tmp/.X11-unix/X%d" % display
        if os.path.exists(path):
            raise OSError("display %d has a socket" % display)
        # The abstract name is bound in both kinds: binding fails when it is taken, and
        # X servers looking for a free number skip it. In file mode nothing listens on
        # it, so a connection there is refused and the program falls back to the file.
        abstract = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        abstract.bind("\0" + path)
        if kind == "abstract":
            abstract.listen(backlog)
            return abstract, []
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.bind(path)
        sock.listen(backlog)
        return sock, [abstract]
    except OSError:
        os.unlink(lock_path(display))
        raise


def report(line):
    print(line, flush=True)


def serve(connection, mode):
    with connection:
        report("accepted")
        if mode == "close":
            return
        if mode == "stall":
            # The set-up request: 12 bytes, then the padded authorization name and data.
            head = connection.recv(12, socket.MSG_WAITALL)
            if len(head) == 12:
                name_length, data_length = struct.unpack("<HH", head[6:10])
                pad = lambda n: (n + 3) // 4 * 4
                connection.recv(pad(name_length) + pad(data_length), socket.MSG_WAITALL)
                connection.sendall(setup_reply())
                report("set-up answered")
        while connection.recv(65536):
            if mode == "stall":
                report("request")


def main():
    kind, mode = sys.argv[1], sys.argv[2]
    if kind not in ("tcp", "abstract", "file") or mode not in ("silent", "close", "drop", "stall"):
        sys.exit(__doc__)
    for display in range(FIRST_DISPLAY, LAST_DISPLAY + 1):
        try:
            sock, held = listener(kind, display, 0 if mode == "drop" else 16)
            break
        except OSError:
            continue
    else:
        sys.exit("fake_display: no free display between %d and %d" % (FIRST_DISPLAY, LAST_DISPLAY))
    files = [lock_path(display)] if kind != "tcp" else []
    if kind == "file":
        files.append("/tmp/.X11-unix/X%d" % display)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    fillers = []
    try:
        if mode == "drop":
            # A backlog of 0 holds one connection; two more fill the queue for good.
            for _ in range(2):
                filler = socket.socket(sock.family, socket.SOCK_STREAM)
                filler.setblocking(False)
                try:
                    filler.connect(sock.getsockname())
                except (BlockingIOError, InterruptedError):
                    pass
                fillers.append(filler)
        report("ready %d" % display)
        if mode == "drop":
            signal.pause()
        while True:
            connection, _ = sock.accept()
            threading.Thread(target=serve, args=(connection, mode), daemon=True).start()
    finally:
        for path in files:
            os.unlink(path)


if __name__ == "__main__":
    main()
