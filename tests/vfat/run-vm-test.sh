#!/usr/bin/env bash
# Runs the disk layer on a real vfat mount: boots Debian's own kernel under qemu (TCG)
# with a busybox initramfs that mounts two 1.44 MB FAT12 images and runs the static
# probe on them, then checks what the VM left on the images with mtools, a FAT
# implementation that shares no code with the kernel or the program, and fsck.fat.
#
# Six boots run side by side. The main one runs the probe's phases and powers off
# cleanly. Each of four others writes the record on one image and returns, then cuts the
# power (SysRq b: no sync, no unmount) at a chosen call of a second image's write; the
# host then finds the first image's record whole, and on the second either the earlier
# state or the whole new record. The sixth is an exam machine with a USB stick as the
# the staff guide sets it up: a partitioned image formatted with the label EXAMDISK, beside
# another FAT disk, the staff guide's fstab line, and the candidate's account, which mounts and
# unmounts the stick with util-linux's mount and runs the probe and the real exam-disk on
# the default drive A: (see stick.h); at the end it writes the record and the power is
# cut at once, and the host finds the stick labelled, clean and holding the whole record.
#
# qemu's disks use cache=writeback: the guest sees a volatile write cache, so the
# kernel's flushes reach qemu as flushes, and what the guest kernel never wrote (its own
# page cache) is gone when the machine resets. The host reads an image only after its
# qemu has exited, so what qemu had written is all there. cache=unsafe would drop the
# guest's flushes; a write-through mode would tell the guest there is no cache to flush.
#
# Usage: run-vm-test.sh PROBE EXAM_DISK EXPECTED_RECORD WORK_PARENT
#   PROBE            static probe binary (runs as the VM's test program)
#   EXAM_DISK        exam-disk built for the VM (without sanitizers)
#   EXPECTED_RECORD  writes the login record's bytes for given fields (the build's mask)
#   WORK_PARENT      folder under which a fresh work folder is made for this run
# Environment: EXAM_VFAT_KERNEL (a /boot/vmlinuz-* to boot instead of the newest one
# with a vfat module), EXAM_VFAT_TIMEOUT (seconds each VM may run, default 240).
set -euo pipefail

die() {
  echo "vfat test: FAIL: $*" >&2
  exit 1
}

script_dir=$(cd "$(dirname "$0")" && pwd)
source "$script_dir/vm_lib.sh"
vm_usage 4 "$0 PROBE EXAM_DISK EXPECTED_RECORD WORK_PARENT" "$@"
probe=$1
exam_disk=$2
expected_record=$3
timeout_s=${EXAM_VFAT_TIMEOUT:-240}

[[ -x "$expected_record" ]] || die "expected_record $expected_record not built"
vm_require_static "$probe"
[[ -x $exam_disk ]] || die "$exam_disk not built"
# The stick's exam machine mounts it with the candidate's own util-linux mount.
vm_require_tools qemu-system-x86_64 mkfs.fat mmd mdir mattrib mcopy mlabel sfdisk cpio timeout \
  /usr/bin/mount /usr/bin/umount
vm_find_busybox
vm_find_kernel
kernel=$vm_kernel

work=$(mktemp -d "$4/run.XXXXXX")
echo "vfat test: kernel $kernel, work folder $work"

# Initramfs: busybox, the probe, /init, and the modules for virtio disks and vfat with
# their dependencies in load order, decompressed (busybox insmod takes plain .ko).
root=$work/initramfs
vm_root_begin "$root" "$script_dir/init.sh"
cp "$probe" "$root/probe"
cp "$exam_disk" "$root/exam-disk"
chmod 755 "$root/probe" "$root/exam-disk"
vm_copy_libraries "$exam_disk"
vm_add_modules virtio_ring virtio virtio_pci virtio_blk fat vfat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8
# The platform layer converts names from code page 936 with glibc's iconv.
vm_add_gconv
# util-linux's mount and umount, set-user-ID root as installed (the archive makes every
# file root's), and what the candidate's mount needs: the accounts, the fstab line with
# the candidate's name for <candidate>, and /run for the record of who mounted what.
vm_add_accounts
vm_pack "$work/initramfs.cpio"

# The record the probe writes: "1234567890", "张 Wei" in code page 936, "ABC"; and the
# earlier one some images carry before the probe writes: "0987654321", "OLD", "VB1".
"$expected_record" 1234567890 '张 Wei' ABC >"$work/record.expected" ||
  die "expected_record failed"
"$expected_record" 0987654321 OLD VB1 >"$work/earlier.expected" || die "expected_record failed"
printf 'Torvane KAM\r\n' >"$work/tag.expected"

# An exam disk image: fresh, or holding the earlier record as a login left it.
make_image() {  # IMAGE fresh|earlier
  mkfs.fat -C "$1" 1440 >/dev/null
  if [[ $2 == earlier ]]; then
    mmd -i "$1" ::/Source
    mcopy -i "$1" "$work/earlier.expected" ::/Source/test20.nam
  fi
}

# The boots: name, what init does, the states of the two images, and what the second
# image may hold after the cut.
mkfs.fat -C "$work/main-a.img" 1440 >/dev/null
mkfs.fat -C "$work/main-b.img" 1440 >/dev/null
mmd -i "$work/main-b.img" ::/Source
cuts=(
  "cells    cut:write:3         fresh   earlier  earlier"
  "flushed  cut:flush:1         earlier fresh    none"
  "renamed  cut:move:1          fresh   earlier  earlier,new"
  "folder   cut:flush-folder:1  earlier fresh    none,new"
)
for entry in "${cuts[@]}"; do
  read -r name _ first second _ <<<"$entry"
  make_image "$work/$name-a.img" "$first"
  make_image "$work/$name-b.img" "$second"
done
# The stick: one partition from 1 MiB to the end, formatted as the staff guide says, large
# enough that mkfs.fat chooses FAT32 as on a real stick; its first disk is a FAT floppy
# without that label, which the mount must pass over.
stick_mib=520
stick=$work/stick-b.img
stick_fs="$stick@@1M"  # the partition, for mtools
mkfs.fat -C "$work/stick-a.img" 1440 >/dev/null
truncate -s "${stick_mib}M" "$stick"
echo 'start=2048, type=c' | sfdisk -q "$stick"
mkfs.fat -n EXAMDISK -h 2048 --offset 2048 "$stick" $((stick_mib * 1024 - 1024)) >/dev/null

boot() {  # NAME EXAM_BOOT: console in NAME.log, qemu's exit status in NAME.log.status
  vm_boot "$work/initramfs.cpio" "$work/$1.log" "exam_boot=$2" "$timeout_s" \
    -drive "file=$work/$1-a.img,format=raw,if=virtio,cache=writeback" \
    -drive "file=$work/$1-b.img,format=raw,if=virtio,cache=writeback"
}

echo "vfat test: booting $((2 + ${#cuts[@]})) VMs side by side (TCG, up to ${timeout_s}s each)"
boot main main &
for entry in "${cuts[@]}"; do
  read -r name point _ <<<"$entry"
  boot "$name" "$point" &
done
boot stick stick &
# Each machine's outcome is in its log; waiting for all children needs no pids, which a
# busy machine may have handed to other processes meanwhile.
wait

for log in main "${cuts[@]%% *}" stick; do
  sed "s/^/[$log] /" "$work/$log.log"
done

booted() { vm_booted "$work/$1.log" "$1 (limit ${timeout_s}s)"; }
booted main
grep -qx 'vfat-vm: PASS' "$work/main.log" ||
  die "the main VM reported no PASS line (console: $work/main.log)"
for entry in "${cuts[@]}"; do
  read -r name point _ <<<"$entry"
  booted "$name"
  ! grep -q 'FAIL' "$work/$name.log" || die "VM $name reported a failure (console: $work/$name.log)"
  grep -qx 'vfat-vm: phase write passed' "$work/$name.log" ||
    die "VM $name did not write its first record (console: $work/$name.log)"
  grep -q '^vfat-vm: cutting the power after' "$work/$name.log" ||
    die "VM $name did not cut the power at ${point#cut:} (console: $work/$name.log)"
done
booted stick
! grep -q 'FAIL' "$work/stick.log" || die "VM stick reported a failure (console: $work/stick.log)"
for line in 'vfat-vm: phase stick passed' 'vfat-vm: phase write passed' \
  'vfat-vm: cutting the power after the write returned'; do
  grep -qx "$line" "$work/stick.log" || die "VM stick did not reach \"$line\" (console: $work/stick.log)"
done
for log in main "${cuts[@]%% *}" stick; do
  sed -n "s/^timing: /vfat test: $log: /p" "$work/$log.log"
done

# What mtools and fsck.fat see on the images the VMs left behind.
host_failures=0
check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "vfat test: ok: $what"
  else
    echo "vfat test: FAIL: $what" >&2
    host_failures=$((host_failures + 1))
  fi
}
attr_letters() {  # IMAGE PATH -> the attribute letters mattrib shows, sorted
  mattrib -i "$1" "$2" | sed 's/::.*//' | tr -cd 'A-Z' | fold -w1 | LC_ALL=C sort | tr -d '\n'
}
# mdir's bare listing of a folder, one full path a line; fails when the folder is not there.
listing() { mdir -a -b -i "$1" "$2"; }
lists() {  # IMAGE FOLDER LINE-PATTERN: the folder's listing has a line matching exactly
  local names
  names=$(listing "$1" "$2") && grep -Eqx "$3" <<<"$names"
}
lacks() {  # IMAGE FOLDER LINE-PATTERN: the folder is there and no line matches
  local names
  names=$(listing "$1" "$2") && ! grep -Eiqx "$3" <<<"$names"
}
consistent() { fsck.fat -n "$1" >/dev/null; }
record_state() {  # IMAGE (for mtools) -> none, earlier, new, or "other (N bytes)"
  local got=$work/got.nam
  rm -f "$got"
  if ! mcopy -n -i "$1" ::/Source/test20.nam "$got" 2>/dev/null; then
    echo none
  elif cmp -s "$got" "$work/record.expected"; then
    echo new
  elif cmp -s "$got" "$work/earlier.expected"; then
    echo earlier
  else
    echo "other ($(stat -c %s "$got") bytes)"
  fi
}
holds() {  # IMAGE STATE,STATE...: the record is in one of these states
  local state
  state=$(record_state "$1")
  echo "vfat test: $(basename "$1"): record $state"
  [[ ",$2," == *",$state,"* ]]
}
# fsck.fat -n on an image a power cut left: the dirty bit that every mount sets is still
# there (fsck.fat then exits 1); beyond it, only what the extra pattern allows.
fsck_finds_only() {  # IMAGE [EXTENDED-REGEX]
  local out rest allowed='|fsck\.fat [0-9.]+ \(.*\)|Dirty bit is set\. .*| Automatically removing dirty bit\.|Leaving filesystem unchanged\.|[^ ]+: [0-9]+ files, [0-9]+/[0-9]+ clusters'
  out=$(fsck.fat -n "$1" 2>&1) && return 0
  rest=$(grep -vxE "$allowed${2:+|$2}" <<<"$out" || true)
  [[ -z $rest ]] || sed 's/^/    fsck.fat: /' <<<"$out"
  [[ -z $rest ]]
}
# After a cut in the middle, clusters that no entry names any more (the temporary's, or
# the replaced record's) are acceptable; anything else is damage.
lost_clusters='Reclaimed [0-9]+ unused clusters? \([0-9]+ bytes\)( in [0-9]+ chains?)?\.'
repaired_keeps_record() {  # IMAGE: fsck.fat's repair leaves the record as it was
  local copy=$work/repaired.img state
  cp "$1" "$copy"
  state=$(record_state "$1")
  fsck.fat -a "$copy" >/dev/null 2>&1 || true
  consistent "$copy" && [[ $(record_state "$copy") == "$state" ]]
}

img=$work/main-a.img
full=$work/main-b.img
check "RUN.TAG carries exactly read-only, hidden and system" \
  test "$(attr_letters "$img" ::/RUN.TAG)" = HRS
check "RUN.TAG holds the 13 bytes of its line" \
  cmp "$work/tag.expected" <(mcopy -n -i "$img" ::/RUN.TAG -)
check "the root lists the folder under the name the program gave it" \
  lists "$img" ::/ '::/Source/'
check "Source lists the record under the name the program gave it" \
  lists "$img" ::/Source '::/Source/test20\.nam'
check "Source lists nothing beside the record" \
  test "$(listing "$img" ::/Source | grep -vcE '/\.\.?$')" = 1
check "the login record carries only the archive attribute" \
  test "$(attr_letters "$img" ::/Source/test20.nam)" = A
check "the login record holds the expected cells" \
  cmp "$work/record.expected" <(mcopy -n -i "$img" ::/Source/test20.nam -)
check "the full disk keeps no login record" lacks "$full" ::/Source '::/Source/test20\.nam'
check "the full disk keeps no temporary" lacks "$full" ::/Source '::/Source/~TEST20\.TMP'
check "the full disk keeps no run tag" lacks "$full" ::/ '::/RUN\.TAG'
check "fsck.fat finds the exam disk image consistent" consistent "$img"
check "fsck.fat finds the full image consistent" consistent "$full"

for entry in "${cuts[@]}"; do
  read -r name point first _ allowed <<<"$entry"
  a=$work/$name-a.img
  b=$work/$name-b.img
  check "$name: the record written before the power cut is whole ($first disk)" holds "$a" new
  check "$name: fsck.fat finds the image written before the cut consistent" \
    fsck_finds_only "$a"
  check "$name: cut at ${point#cut:}, the record is $allowed" holds "$b" "$allowed"
  check "$name: fsck.fat finds at most lost clusters after the cut" \
    fsck_finds_only "$b" "$lost_clusters"
  check "$name: fsck.fat's repair keeps the record as it was" repaired_keeps_record "$b"
done

# The stick: what the VM's mount found by label is still labelled so, in the boot sector
# and the root folder; the record written last, just before the cut, is whole.
stick_label() { mlabel -i "$stick_fs" -s :: | sed 's/^ *Volume label is //; s/ *$//'; }
boot_sector_label() { minfo -i "$stick_fs" :: | sed -n 's/^disk label="\(.*\)"$/\1/p' | sed 's/ *$//'; }
# On FAT32 the dirty bit is byte 65 of the boot sector, which its backup (written by
# mkfs.fat only) does not share.
fat32_dirty='There are differences between boot sector and its backup\.|This is mostly harmless\. Differences: \(offset:original/backup\)|  65:01/00|  Not automatically fixing this\.|'
partition_consistent() {  # the partition copied out for fsck.fat, which reads whole images
  dd if="$stick" of="$work/stick-partition.img" bs=1M skip=1 conv=sparse status=none &&
    fsck_finds_only "$work/stick-partition.img" "$fat32_dirty"
}
check "stick: the root folder's volume label is still EXAMDISK" test "$(stick_label)" = EXAMDISK
check "stick: the boot sector's label is still EXAMDISK" test "$(boot_sector_label)" = EXAMDISK
check "stick: the record written just before the power cut is whole" holds "$stick_fs" new
check "stick: Source lists nothing beside the record" \
  test "$(listing "$stick_fs" ::/Source | grep -vcE '/\.\.?$')" = 1
check "stick: the run tag was removed" lacks "$stick_fs" ::/ '::/RUN\.TAG'
check "stick: fsck.fat finds the partition consistent after the cut" partition_consistent
check "stick: the other FAT disk of that machine is untouched" \
  test -z "$(listing "$work/stick-a.img" ::/)"

[[ $host_failures -eq 0 ]] || die "$host_failures check(s) of the images failed (images: $work)"
rm -rf "$work"
echo "vfat test: PASS"
