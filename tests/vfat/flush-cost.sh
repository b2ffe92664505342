#!/usr/bin/env bash
# What the vfat mount option flush costs a login: boots Debian's kernel under qemu (TCG)
# with an exam disk served by the logging block server, mounted utf8 and utf8,flush, and
# prints the probe's timings of the record's write and of a whole run, and the writes and
# flushes each mount sent the disk. With --flush-delay-ms N the server answers each flush
# after N ms, as a slow stick would.
#
# Usage: flush-cost.sh PROBE WORK_PARENT [--flush-delay-ms N]
set -euo pipefail

die() {
  echo "flush cost: FAIL: $*" >&2
  exit 1
}

[[ $# -ge 2 ]] || die "usage: $0 PROBE WORK_PARENT [--flush-delay-ms N]"
probe=$1 work_parent=$2 flush_delay=0
[[ ${3:-} != --flush-delay-ms ]] || flush_delay=$4
script_dir=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
# The tools import each other from the source tree, which stays as checked out.
export PYTHONDONTWRITEBYTECODE=1

# shellcheck source=vm_lib.sh
source "$script_dir/vm_lib.sh"
vm_require_static "$probe"
vm_find_kernel
work=$(mktemp -d "$work_parent/flush-cost.XXXXXX")
vm_root_begin "$work/initramfs" "$script_dir/crash-init.sh"
cp "$probe" "$vm_root/probe"
chmod 755 "$vm_root/probe"
vm_add_modules virtio_ring virtio virtio_pci virtio_blk fat vfat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8
vm_add_gconv
vm_pack "$work/initramfs.cpio"

for opts in utf8 utf8,flush; do
  dir=$work/${opts//,/+}
  mkdir -p "$dir"
  mkfs.fat -C "$dir/disk.img" 1440 >/dev/null
  truncate -s 1M "$dir/marker.img"
  (cd "$script_dir" && exec $python nbd_log_server.py --flush-delay-ms "$flush_delay" \
    "$dir/nbd.sock" "$dir/log.bin" disk="$dir/disk.img" marker="$dir/marker.img") >"$dir/server.out" 2>&1 &
  server=$!
  until grep -q listening "$dir/server.out" 2>/dev/null; do
    kill -0 $server 2>/dev/null || die "the block server did not start: $(cat "$dir/server.out")"
    sleep 0.1
  done
  vm_boot "$work/initramfs.cpio" "$dir/console" "exam_crash=timing exam_crash_opts=$opts" 240 \
    -drive "file=nbd+unix:///disk?socket=$dir/nbd.sock,format=raw,if=virtio,cache=writeback" \
    -drive "file=nbd+unix:///marker?socket=$dir/nbd.sock,format=raw,if=virtio,cache=writeback"
  for _ in $(seq 100); do
    kill -0 $server 2>/dev/null || break
    sleep 0.1
  done
  kill $server 2>/dev/null || true
  wait $server || true
  vm_booted "$dir/console" "$opts"
  grep -qx 'crash-vm: PASS' "$dir/console" || die "the timing boot with $opts failed (console: $dir/console)"
  sed -n "s/^timing: /flush cost: $opts: /p" "$dir/console"
  (cd "$script_dir" && $python -c '
import sys, crash_log
_, events = crash_log.read(sys.argv[1])
disk = [e for e in events if e[1] == "disk"]
print("flush cost: %s: the disk was sent %d writes (%d KiB) and %d flushes in all" % (sys.argv[2],
      sum(e[0] == "W" for e in disk), sum(len(e[3]) for e in disk) // 1024, sum(e[0] == "F" for e in disk)))
' "$dir/log.bin" "$opts")
done
rm -rf "$work"
