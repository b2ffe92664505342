#!/usr/bin/python3
"""A logging block device for a VM: an NBD server on a Unix socket that serves disk images
from memory and records, in arrival order, every write (export, offset, bytes) and every
flush it is sent.

qemu reaches it with -drive file=nbd+unix:///NAME?socket=PATH,cache=writeback: the guest
then sees a volatile write cache, and the guest kernel's flushes arrive here as flush
commands. The server offers no FUA, so a forced-unit-access write reaches it as a write
followed by a flush. Requests on one connection are served one at a time, in the order
they arrive, and each is answered only once it is done; the log is the order of service
across all connections.

Usage: nbd_log_server.py SOCKET LOG NAME=IMAGE... [--flush-delay-ms N] [--write-delay-ms N]
  Serves each IMAGE under the export NAME (a copy in memory; the file is rewritten with
  the final contents once every export's connection has closed), and writes the log to
  LOG (format: see crash_log.py). The delays stand in for a slow stick: each flush, or
  each write, is answered only after that many milliseconds.
"""

import argparse
import os
import socket
import struct
import sys
import threading
import time

import crash_log

NBDMAGIC = b"NBDMAGIC"
IHAVEOPT = 0x49484156454F5054
OPT_REPLY_MAGIC = 0x3E889045565A9
REQUEST_MAGIC = 0x25609513
SIMPLE_REPLY_MAGIC = 0x67446698

FLAG_FIXED_NEWSTYLE = 1
FLAG_NO_ZEROES = 2
CLIENT_FLAG_NO_ZEROES = 2

OPT_EXPORT_NAME = 1
OPT_ABORT = 2
OPT_INFO = 6
OPT_GO = 7

REP_ACK = 1
REP_INFO = 3
REP_ERR_UNSUP = 0x80000001
REP_ERR_UNKNOWN = 0x80000006

INFO_EXPORT = 0
TRANSMIT_FLAGS = 1 | 4  # HAS_FLAGS, SEND_FLUSH

CMD_READ, CMD_WRITE, CMD_DISC, CMD_FLUSH = 0, 1, 2, 3
EINVAL, ENOSPC = 22, 28


def recv_exact(conn, n):
    data = bytearray()
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return bytes(data)


class Server:
    def __init__(self, exports, log_path, flush_delay, write_delay):
        self.exports = {}  # name -> (index, path, bytearray)
        for index, (name, path) in enumerate(exports):
            with open(path, "rb") as f:
                self.exports[name] = (index, path, bytearray(f.read()))
        self.log = crash_log.Writer(log_path, [name for name, _ in exports])
        self.lock = threading.Lock()
        self.flush_delay = flush_delay
        self.write_delay = write_delay
        self.closed = 0
        self.done = threading.Event()

    def negotiate(self, conn):
        conn.sendall(NBDMAGIC + struct.pack(">QH", IHAVEOPT, FLAG_FIXED_NEWSTYLE | FLAG_NO_ZEROES))
        (client_flags,) = struct.unpack(">I", recv_exact(conn, 4))
        while True:
            magic, option, length = struct.unpack(">QII", recv_exact(conn, 16))
            if magic != IHAVEOPT:
                raise EOFError
            data = recv_exact(conn, length)

            def reply(kind, payload=b""):
                conn.sendall(struct.pack(">QIII", OPT_REPLY_MAGIC, option, kind, len(payload)) + payload)

            if option == OPT_EXPORT_NAME:
                name = data.decode()
                if name not in self.exports:
                    raise EOFError
                size = len(self.exports[name][2])
                pad = b"" if client_flags & CLIENT_FLAG_NO_ZEROES else bytes(124)
                conn.sendall(struct.pack(">QH", size, TRANSMIT_FLAGS) + pad)
                return name
            if option in (OPT_GO, OPT_INFO):
                (name_length,) = struct.unpack(">I", data[:4])
                name = data[4 : 4 + name_length].decode()
                if name not in self.exports:
                    reply(REP_ERR_UNKNOWN)
                    continue
                size = len(self.exports[name][2])
                reply(REP_INFO, struct.pack(">HQH", INFO_EXPORT, size, TRANSMIT_FLAGS))
                reply(REP_ACK)
                if option == OPT_GO:
                    return name
                continue
            if option == OPT_ABORT:
                reply(REP_ACK)
                raise EOFError
            # Structured replies, meta contexts, listing: not offered.
            reply(REP_ERR_UNSUP)

    def serve(self, conn, name):
        index, _, disk = self.exports[name]
        while True:
            magic, _flags, command, handle, offset, length = struct.unpack(
                ">IHHQQI", recv_exact(conn, 28)
            )
            if magic != REQUEST_MAGIC:
                return
            error, payload = 0, b""
            if command == CMD_WRITE:
                data = recv_exact(conn, length)
                if self.write_delay:
                    time.sleep(self.write_delay)
                if offset + length > len(disk):
                    error = ENOSPC
                else:
                    with self.lock:
                        disk[offset : offset + length] = data
                        self.log.write(index, offset, data)
            elif command == CMD_READ:
                if offset + length > len(disk):
                    error = EINVAL
                else:
                    with self.lock:
                        payload = bytes(disk[offset : offset + length])
            elif command == CMD_FLUSH:
                if self.flush_delay:
                    time.sleep(self.flush_delay)
                with self.lock:
                    self.log.flush(index)
            elif command == CMD_DISC:
                return
            else:
                error = EINVAL
            conn.sendall(struct.pack(">IIQ", SIMPLE_REPLY_MAGIC, error, handle) + payload)

    def connection(self, conn):
        try:
            with conn:
                name = self.negotiate(conn)
                self.serve(conn, name)
        except (EOFError, ConnectionError):
            pass
        finally:
            with self.lock:
                self.closed += 1
                if self.closed >= len(self.exports):
                    self.done.set()

    def finish(self):
        with self.lock:
            self.log.close()
            for _, path, disk in self.exports.values():
                with open(path, "wb") as f:
                    f.write(disk)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("socket")
    parser.add_argument("log")
    parser.add_argument("exports", nargs="+", metavar="NAME=IMAGE")
    parser.add_argument("--flush-delay-ms", type=float, default=0)
    parser.add_argument("--write-delay-ms", type=float, default=0)
    args = parser.parse_args()
    exports = [tuple(e.split("=", 1)) for e in args.exports]
    if any(len(e) != 2 for e in exports):
        parser.error("exports are NAME=IMAGE")
    server = Server(exports, args.log, args.flush_delay_ms / 1000, args.write_delay_ms / 1000)

    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.exists(args.socket):
        os.unlink(args.socket)
    listener.bind(args.socket)
    listener.listen(len(exports))
    listener.settimeout(0.2)
    # Ready: the socket accepts connections from here on.
    print("listening", flush=True)
    while not server.done.is_set():
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        conn.settimeout(None)
        threading.Thread(target=server.connection, args=(conn,), daemon=True).start()
    listener.close()
    os.unlink(args.socket)
    server.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main())
