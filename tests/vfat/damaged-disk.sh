#!/usr/bin/env bash
# A login on an exam disk with the damage a power cut between the kernel's own writes can
# leave (an entry that names a cluster the FAT marks free): Debian's kernel under qemu
# (TCG) mounts it, reads every folder, and runs the probe's "damaged" phase twice: the
# run tag, the start's test for a login, the record. Where the kernel finds the damage it
# remounts the disk read-only; from then on the login must fail with "I/O error 19" (or,
# where the kernel cannot read A:\Source itself, with "Cannot create A:\Source", as the
# program cannot tell that folder from a missing one), and what the runs leave must be no
# more damaged than what was there (fsck.fat -n before and after; clusters that no entry
# names, a space leak, are not counted).
#
# The disks: an earlier login's disk with the FAT entry of one cluster freed: the
# leftover temporary's (~TEST20.TMP, which the login's delete finds) or the folder
# Source's own (which reading the folder finds); and any IMAGE given (a state
# crash-states.sh kept, or one made with fat_damage.py).
#
# Usage: damaged-disk.sh PROBE EXPECTED_RECORD WORK_PARENT [IMAGE...]
# Environment: EXAM_VFAT_KERNEL, EXAM_VFAT_TIMEOUT (seconds per VM, default 240).
set -euo pipefail

die() {
  echo "damaged disk: FAIL: $*" >&2
  exit 1
}

[[ $# -ge 3 ]] || die "usage: $0 PROBE EXPECTED_RECORD WORK_PARENT [IMAGE...]"
probe=$1 expected_record=$2 work_parent=$3
shift 3
script_dir=$(cd "$(dirname "$0")" && pwd)
timeout_s=${EXAM_VFAT_TIMEOUT:-240}
python=/usr/bin/python3
# The tools import each other from the source tree, which stays as checked out.
export PYTHONDONTWRITEBYTECODE=1

# shellcheck source=vm_lib.sh
source "$script_dir/vm_lib.sh"
vm_require_static "$probe"
[[ -x "$expected_record" ]] || die "expected_record $expected_record not built"
[[ -x $python ]] || die "$python is missing (Debian package python3)"
vm_require_tools qemu-system-x86_64 mkfs.fat mmd mcopy fsck.fat cpio timeout
vm_find_kernel

work=$(mktemp -d "$work_parent/damaged.XXXXXX")
echo "damaged disk: kernel $vm_kernel, work folder $work"
vm_root_begin "$work/initramfs" "$script_dir/crash-init.sh"
cp "$probe" "$vm_root/probe"
chmod 755 "$vm_root/probe"
vm_add_modules virtio_ring virtio virtio_pci virtio_blk fat vfat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8
vm_add_gconv
vm_pack "$work/initramfs.cpio"

"$expected_record" 0987654321 OLD VB1 >"$work/earlier.expected" || die "expected_record failed"
# As a cut in a login leaves them: the run tag was placed first and cleared since by the
# staff (its cluster is free again), the temporary came after it.
names=()
for path in SOURCE/~TEST20.TMP SOURCE; do
  name=free-$(tr -c 'A-Za-z0-9\n' - <<<"${path##*/}" | tr -s - | tr A-Z a-z)
  img=$work/$name.img
  mkfs.fat -C "$img" 1440 >/dev/null
  mmd -i "$img" ::/Source
  mcopy -i "$img" "$work/earlier.expected" ::/Source/test20.nam
  mcopy -i "$img" "$work/earlier.expected" ::/RUN.TAG
  mcopy -i "$img" "$work/earlier.expected" ::/Source/~TEST20.TMP
  mdel -i "$img" ::/RUN.TAG
  [[ $path == *TMP ]] || mdel -i "$img" ::/Source/~TEST20.TMP
  (cd "$script_dir" && $python fat_damage.py free "$img" "$path") || die "cannot damage $img"
  names+=("$name")
done
for given in "$@"; do
  name=state-$(basename "$given" .img)
  cp "$given" "$work/$name.img"
  names+=("$name")
done

for name in "${names[@]}"; do
  cp "$work/$name.img" "$work/$name.before.img"
  vm_boot "$work/initramfs.cpio" "$work/$name.console" "exam_crash=damaged exam_crash_opts=utf8" \
    "$timeout_s" -drive "file=$work/$name.img,format=raw,if=virtio,cache=writeback" &
done
wait

failures=0
fail() {
  echo "damaged disk: FAIL: $*" >&2
  failures=$((failures + 1))
}
for name in "${names[@]}"; do
  console=$work/$name.console
  sed -n "s/^crash-vm: /damaged disk: $name: /p; s/^damaged: /damaged disk: $name: /p" "$console"
  if ! vm_booted "$console" "$name" 2>/dev/null || ! grep -qx 'crash-vm: PASS' "$console"; then
    fail "$name: the VM did not complete (console: $console)"
    continue
  fi
  mapfile -t runs < <(sed -n 's/^damaged: //p' "$console")
  [[ ${#runs[@]} -eq 2 ]] || { fail "$name: the probe reported ${#runs[@]} runs, not 2"; continue; }
  # Once the kernel has the disk read-only, the login fails with error 19.
  if grep -q 'after the first run: the disk is mounted read-only' "$console"; then
    [[ ${runs[1]} == *"record 19" || ${runs[1]} == *'record "Cannot create A:\Source"' ]] ||
      fail "$name: on the disk the kernel made read-only the login gave \"${runs[1]}\", not error 19"
  else
    fail "$name: the kernel did not find the damage and make the disk read-only"
  fi
  (cd "$script_dir" && $python fat_damage.py no-worse "$work/$name.before.img" "$work/$name.img") \
    >"$work/$name.fsck" || fail "$name: the login made the damage worse: $(grep '^new damage' "$work/$name.fsck")"
done

((failures == 0)) || die "$failures check(s) failed (work folder $work)"
rm -rf "$work"
echo "damaged disk: PASS"
