"""The block log that nbd_log_server.py writes and crash_replay.py reads.

A header line "exam-block-log 1 NAME,NAME,...\\n" names the exports by index; then, in
service order, records of a 14-byte head (kind, export index, offset, length; little
endian) followed for a write by its bytes:
  b"W"  a write of LENGTH bytes at OFFSET
  b"F"  a flush (offset and length 0)
"""

import struct

_HEAD = struct.Struct("<cBQI")
_MAGIC = "exam-block-log 1"


class Writer:
    def __init__(self, path, names):
        self._file = open(path, "wb")
        self._file.write(f"{_MAGIC} {','.join(names)}\n".encode())

    def write(self, export, offset, data):
        self._file.write(_HEAD.pack(b"W", export, offset, len(data)))
        self._file.write(data)
        self._file.flush()

    def flush(self, export):
        self._file.write(_HEAD.pack(b"F", export, 0, 0))
        self._file.flush()

    def close(self):
        self._file.close()


def read(path):
    """Returns (export names, [(kind, export name, offset, data)]) in service order."""
    with open(path, "rb") as f:
        header = f.readline().decode().rstrip("\n")
        magic, _, names = header.rpartition(" ")
        if magic != _MAGIC:
            raise ValueError(f"{path}: not a block log")
        names = names.split(",")
        events = []
        while True:
            head = f.read(_HEAD.size)
            if not head:
                break
            if len(head) != _HEAD.size:
                raise ValueError(f"{path}: cut short")
            kind, export, offset, length = _HEAD.unpack(head)
            data = f.read(length) if kind == b"W" else b""
            if len(data) != length:
                raise ValueError(f"{path}: cut short")
            events.append((kind.decode(), names[export], offset, data))
    return names, events
