#!/usr/bin/python3
"""FAT12 floppy images damaged on purpose, and what fsck.fat finds on them.

  fat_damage.py free IMAGE PATH
      damages the image as a power cut between two of the kernel's writes can: the FAT
      entry of the first cluster of PATH (an 8.3 path such as SOURCE/~TEST20.TMP) is
      marked free in every copy of the FAT, while the entry that names the cluster stays.
  fat_damage.py no-worse BEFORE AFTER
      prints what fsck.fat -n finds on each image and exits 1 when AFTER shows a finding
      that BEFORE does not, other than clusters that no entry names (a space leak).
"""

import struct
import sys

import crash_replay


def free(image_path, path):
    with open(image_path, "r+b") as f:
        image = bytearray(f.read())
        sector, per_cluster, reserved, fats, root_entries = struct.unpack_from("<HBHBH", image, 11)
        fat_sectors = struct.unpack_from("<H", image, 22)[0]
        root_at = (reserved + fats * fat_sectors) * sector
        data_at = root_at + root_entries * 32
        cluster_bytes = sector * per_cluster

        def fat_entry(cluster):
            at = reserved * sector + cluster * 3 // 2
            value = struct.unpack_from("<H", image, at)[0]
            return value >> 4 if cluster & 1 else value & 0xFFF

        def set_free(cluster):
            for copy in range(fats):
                at = (reserved + copy * fat_sectors) * sector + cluster * 3 // 2
                value = struct.unpack_from("<H", image, at)[0]
                value = value & 0x000F if cluster & 1 else value & 0xF000
                struct.pack_into("<H", image, at, value)

        def entries(first_cluster):
            """(8.3 name, first cluster) of a folder's entries; 0 is the root."""
            if first_cluster == 0:
                spans = [(root_at, root_entries * 32)]
            else:
                spans, cluster = [], first_cluster
                while 2 <= cluster < 0xFF8:
                    spans.append((data_at + (cluster - 2) * cluster_bytes, cluster_bytes))
                    cluster = fat_entry(cluster)
            for start, length in spans:
                for at in range(start, start + length, 32):
                    entry = image[at : at + 32]
                    if entry[0] == 0:
                        return
                    if entry[0] == 0xE5 or entry[11] == 0x0F:
                        continue
                    base = entry[0:8].decode("latin-1").rstrip()
                    ext = entry[8:11].decode("latin-1").rstrip()
                    yield base + ("." + ext if ext else ""), struct.unpack_from("<H", entry, 26)[0]

        cluster = 0
        for part in path.upper().split("/"):
            found = [c for name, c in entries(cluster) if name == part]
            if not found:
                sys.exit(f"{image_path}: no {path}")
            cluster = found[0]
        if cluster < 2:
            sys.exit(f"{image_path}: {path} has no cluster")
        set_free(cluster)
        f.seek(0)
        f.write(image)
    return 0


def no_worse(before, after):
    found = {which: set(crash_replay.fsck_findings(image)) for which, image in
             (("before", before), ("after", after))}
    for which in ("before", "after"):
        for path, finding in sorted(found[which]):
            print(f"fsck.fat {which}: {path}: {finding}")
    worse = {(path, finding) for path, finding in found["after"] - found["before"]
             if not finding.startswith("Reclaimed")}
    for path, finding in sorted(worse):
        print(f"new damage: {path}: {finding}")
    return 1 if worse else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "free":
        return free(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 4 and sys.argv[1] == "no-worse":
        return no_worse(sys.argv[2], sys.argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
