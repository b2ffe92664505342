#!/usr/bin/env bash
# exam-disk check and prepare on real sticks: Debian's kernel under qemu (TCG) with USB
# sticks (usb-storage, removable, behind an xHCI controller) and a fixed virtio disk,
# the staff guide's fstab line and a candidate's account (see staff-init.sh). Four
# machines boot side by side:
#   prepare  a fixed disk, a blank 64 MiB stick, an 80 MiB stick with one partition
#            holding an old file system, a stick with two partitions and one used as
#            swap (both refused), a stick with a login record (refused until it is
#            collected or given up); afterwards the host finds the fixed disk and the
#            two-partition stick
#            untouched, the blank stick formatted whole (no partition table) and the other
#            on its partition with the table kept, both labelled EXAMDISK and clean
#   check    a 96 MiB stick with one FAT32 partition labelled EXAMDISK
#   damage   a 64 MiB stick formatted whole, holding a file whose cluster chain has a
#            free cluster (the FAT entry of its first cluster cleared in both FATs)
#   sticks   driven from here while it runs (vm_start): sticks plugged and pulled
#            through QMP, a command fed through the host channel
#   safety   driven from here too: prepare erases only the stick it holds and showed
#            (see prepare-safety.sh)
#
# Usage: run-staff-vm-test.sh EXAM_DISK EXPECTED_RECORD WORK_PARENT
#   EXAM_DISK        exam-disk built for the VM (without sanitizers)
#   EXPECTED_RECORD  writes the login record's bytes for given fields (the build's mask)
#   ON_TERMINAL      static; runs a command on a pseudo-terminal of its own (probe/)
#   WORK_PARENT      folder under which a fresh work folder is made for this run
# Environment: EXAM_VFAT_KERNEL, EXAM_VFAT_TIMEOUT (seconds each VM may run, default 240).
set -euo pipefail

die() {
  echo "staff vm test: FAIL: $*" >&2
  exit 1
}

script_dir=$(cd "$(dirname "$0")" && pwd)
source "$script_dir/vm_lib.sh"
# shellcheck source=prepare-safety.sh
source "$script_dir/prepare-safety.sh"
vm_usage 4 "$0 EXAM_DISK EXPECTED_RECORD ON_TERMINAL WORK_PARENT" "$@"
exam_disk=$1
expected_record=$2
on_terminal=$3
timeout_s=${EXAM_VFAT_TIMEOUT:-240}

[[ -x "$expected_record" ]] || die "expected_record $expected_record not built"
[[ -x $exam_disk ]] || die "$exam_disk not built"
vm_require_tools qemu-system-x86_64 mkfs.fat fsck.fat fatlabel mcopy mdir mlabel mshowfat sfdisk \
  blkid cpio timeout python3 /usr/bin/mount /usr/bin/umount /usr/sbin/fsck.fat /usr/sbin/mkfs.fat \
  /usr/sbin/fatlabel /usr/bin/mmd /usr/bin/udevadm
[[ -r /lib/udev/rules.d/60-persistent-storage.rules ]] || die "udev's rules are missing (Debian package udev)"
vm_find_busybox
vm_find_kernel

work=$(mktemp -d "$4/staff.XXXXXX")
echo "staff vm test: kernel $vm_kernel, work folder $work"

# Initramfs: busybox, exam-disk as installed, dosfstools and util-linux's mount with the
# C library they need, the accounts, the fstab line, and the modules for xHCI, USB
# storage, SCSI disks, virtio disks, vfat and loop devices.
root=$work/initramfs
vm_root_begin "$root" "$script_dir/staff-init.sh"
mkdir -p "$root/usr/bin" "$root/tmp"
cp "$exam_disk" "$root/usr/bin/exam-disk"
cp "$on_terminal" "$root/usr/bin/on_terminal"
chmod 755 "$root/usr/bin/exam-disk"
vm_copy_libraries "$exam_disk"
# The device manager with the rules that name sticks by their labels, as installed.
mkdir -p "$root/lib/systemd" "$root/lib/udev/rules.d"
vm_copy_into_root /usr/bin/udevadm
vm_copy_libraries /usr/bin/udevadm
ln -s /usr/bin/udevadm "$root/lib/systemd/systemd-udevd"
cp /lib/udev/rules.d/60-persistent-storage.rules "$root/lib/udev/rules.d/"
vm_add_modules xhci-pci usb-storage sd_mod virtio_pci virtio_blk virtio_console fat vfat nls_cp437 \
  nls_ascii nls_iso8859-1 nls_utf8 loop
for tool in /usr/bin/bash /usr/sbin/fsck.fat /usr/sbin/mkfs.fat /usr/sbin/fatlabel /usr/bin/mmd; do
  vm_copy_into_root "$tool"
  vm_copy_libraries "$tool"
done
vm_add_accounts
vm_add_gconv
# fsck.fat converts short names from code page 850.
vm_copy_into_root "/usr/lib/$vm_multiarch/gconv/IBM850.so"
"$expected_record" 1234567890 '张 Wei' ABC >"$root/record.expected" || die "expected_record failed"
# collect --each's roster, and a count of a folder's entries, hidden ones too.
printf '0000000001,张三\n0000000002,李四\n0000000003,王五\n' >"$root/collect-roster.csv"
printf '#!/bin/busybox sh\nls -A "$1" | wc -l\n' >"$root/count-entries"
chmod 755 "$root/count-entries"
safety_add_to_root
vm_pack "$work/initramfs.cpio"

# The disks; each stick of a machine has a size of its own, by which the guest tells them
# apart.
mib() { truncate -s "$2M" "$1"; }
# prepare: the fixed disk holds a file system the refused prepare must leave alone.
mib "$work/fixed.img" 16
mkfs.fat -n SYSTEM "$work/fixed.img" >/dev/null
cp "$work/fixed.img" "$work/fixed.before"
mib "$work/blank.img" 64
mib "$work/parted.img" 80
echo 'start=2048, type=c' | sfdisk -q "$work/parted.img"
mkfs.fat -n OLD --offset 2048 "$work/parted.img" $((80 * 1024 - 1024)) >/dev/null
sfdisk -d "$work/parted.img" >"$work/parted.table"
# Two more sticks prepare refuses: one with two partitions, one the guest uses as swap.
mib "$work/twoparts.img" 56
printf 'start=2048, size=40960, type=c\nstart=43008, type=c\n' | sfdisk -q "$work/twoparts.img"
mib "$work/swap.img" 48
echo 'start=2048, type=82' | sfdisk -q "$work/swap.img"
cp "$work/twoparts.img" "$work/twoparts.before"
# A stick with a candidate's login record, which prepare erases only once it is collected.
mib "$work/recorded.img" 60
mkfs.fat -n EXAMDISK "$work/recorded.img" >/dev/null
MTOOLS_SKIP_CHECK=1 mmd -i "$work/recorded.img" ::/Source
MTOOLS_SKIP_CHECK=1 mcopy -i "$work/recorded.img" "$root/record.expected" ::/Source/test20.nam
# check: one partition, FAT32 as on most sticks (the dirty flag then also differs from
# the backup boot sector while mounted, and the free count changes with every write).
mib "$work/stick.img" 96
echo 'start=2048, type=c' | sfdisk -q "$work/stick.img"
mkfs.fat -F 32 -n EXAMDISK --offset 2048 "$work/stick.img" $((96 * 1024 - 1024)) >/dev/null
# damage: formatted whole, a file of four 2 KiB clusters, its first cluster's FAT entry
# cleared in both FATs.
mib "$work/damaged.img" 64
mkfs.fat -n EXAMDISK -F 16 -s 4 "$work/damaged.img" >/dev/null
head -c 8192 /dev/urandom >"$work/big.bin"
mcopy -i "$work/damaged.img" "$work/big.bin" ::/BIG.BIN
first_cluster=$(mshowfat -i "$work/damaged.img" ::/BIG.BIN | sed -n 's/.*<\([0-9]*\)-.*/\1/p')
[[ -n $first_cluster ]] || die "mshowfat shows no cluster chain for BIG.BIN"
python3 - "$work/damaged.img" "$first_cluster" <<'EOF'
import struct, sys
path, cluster = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as image:
    boot = image.read(512)
    bytes_per_sector, = struct.unpack_from("<H", boot, 11)
    reserved, = struct.unpack_from("<H", boot, 14)
    fats = boot[16]
    fat_sectors, = struct.unpack_from("<H", boot, 22)
    for fat in range(fats):
        image.seek((reserved + fat * fat_sectors) * bytes_per_sector + 2 * cluster)
        image.write(b"\0\0")
EOF
! fsck.fat -n "$work/damaged.img" >/dev/null 2>&1 || die "the damaged image is not damaged"

usb() {  # ID IMAGE: a removable USB stick on the xHCI controller
  echo "-drive if=none,id=$1,file=$2,format=raw,cache=writeback -device usb-storage,bus=xhci.0,drive=$1,removable=on"
}
boot() {  # NAME QEMU-DISK-ARGS...
  local name=$1
  shift
  vm_boot "$work/initramfs.cpio" "$work/$name.log" "exam_boot=$name" "$timeout_s" \
    -device qemu-xhci,id=xhci "$@"
}
safety_images
echo "staff vm test: booting 5 VMs side by side (TCG, up to ${timeout_s}s each)"
# shellcheck disable=SC2046
boot prepare -drive "file=$work/fixed.img,format=raw,if=virtio,cache=writeback" \
  $(usb blank "$work/blank.img") $(usb parted "$work/parted.img") \
  $(usb twoparts "$work/twoparts.img") $(usb swap "$work/swap.img") \
  $(usb recorded "$work/recorded.img") &
# shellcheck disable=SC2046
boot check $(usb stick "$work/stick.img") &
# shellcheck disable=SC2046
boot damage $(usb damaged "$work/damaged.img") &

# Its outcome goes to a file: waiting for its pid fails once the system has handed that
# pid to another process meanwhile (pids wrap around quickly on a busy machine).
{
  rc=0
  (safety_drive) || rc=$?
  echo "$rc" >"$work/safety.rc"
} &
# sticks: driven from here while it runs, sticks plugged and pulled through QMP one
# after another while check --each and prepare --each watch. One stick is there from the start: it is
# left alone, byte for byte. Each stick has a size of its own.
mib "$work/before.img" 40
mkfs.fat -n EXAMDISK "$work/before.img" >/dev/null
cp "$work/before.img" "$work/before.copy"
mib "$work/ready.img" 48
mkfs.fat -n EXAMDISK "$work/ready.img" >/dev/null
mib "$work/unlabelled.img" 52
mkfs.fat -n OTHER "$work/unlabelled.img" >/dev/null
mib "$work/empty.img" 56
# A record left on one, and the dirty flag of a mount never ended on another (FAT16:
# bit 0 of byte 37): check --each reads them through a read-only mount of its own.
mib "$work/leftover.img" 54
mkfs.fat -n EXAMDISK "$work/leftover.img" >/dev/null
"$expected_record" 1234567890 LEFT VB1 >"$work/leftover.nam" || die "expected_record failed"
MTOOLS_SKIP_CHECK=1 mmd -i "$work/leftover.img" ::/Source
MTOOLS_SKIP_CHECK=1 mcopy -i "$work/leftover.img" "$work/leftover.nam" ::/Source/test20.nam
mib "$work/dirty.img" 50
mkfs.fat -n EXAMDISK "$work/dirty.img" >/dev/null
printf '\001' | dd of="$work/dirty.img" bs=1 seek=37 conv=notrunc status=none
for image in ready leftover dirty; do cp "$work/$image.img" "$work/$image.copy"; done
# shellcheck disable=SC2046
vm_start sticks "$work" "$work/initramfs.cpio" exam_boot=sticks "$timeout_s" \
  -device qemu-xhci,id=xhci $(usb before "$work/before.img")
vm_expect sticks 'ready' "$timeout_s"
vm_tell sticks "disk $((40 * 2048))"
vm_expect sticks 'disk: sda'
stick_line() {  # NUMBER SIZE RESULT-REGEX COUNT
  vm_expect sticks "out: stick $1: /dev/sd[a-z]+, QEMU QEMU HARDDISK, $2: $3 \\($4\\)"
}
# check --each, ended by Ctrl-D: a ready stick, one with another label, an empty one, one
# with a record left on it and one not unmounted cleanly.
vm_tell sticks 'run check-each exam-disk check --each'
vm_expect sticks 'out: there before, left alone: /dev/sda'
vm_expect sticks 'out: waiting for sticks: .*'
vm_plug sticks ready "$work/ready.img"
stick_line 1 '48.0 MiB' 'ready' '1 ready, 0 not ready'
vm_plug sticks unlabelled "$work/unlabelled.img"
stick_line 2 '52.0 MiB' 'not ready: no file system labelled EXAMDISK: .*' '1 ready, 1 not ready'
vm_pull sticks unlabelled
vm_plug sticks empty "$work/empty.img"
stick_line 3 '56.0 MiB' 'not ready: no file system labelled EXAMDISK: .*' '1 ready, 2 not ready'
vm_pull sticks empty
vm_plug sticks leftover "$work/leftover.img"
stick_line 4 '54.0 MiB' 'not ready: a login record is already on the disk: .*' '1 ready, 3 not ready'
vm_pull sticks leftover
vm_plug sticks dirty "$work/dirty.img"
stick_line 5 '50.0 MiB' 'not ready: the stick was not unmounted cleanly .*' '1 ready, 4 not ready'
vm_pull sticks dirty
vm_pull sticks ready
vm_tell sticks eof
vm_expect sticks 'out: ended: no more input \(Ctrl-D\)'
vm_expect sticks 'out: summary: 5 stick\(s\), 1 ready, 4 not ready'
vm_expect sticks 'out:   stick 1: /dev/sd[a-z]+, QEMU QEMU HARDDISK, 48.0 MiB: ready'
vm_expect sticks 'out:   stick 3: /dev/sd[a-z]+, QEMU QEMU HARDDISK, 56.0 MiB: not ready: .*'
vm_expect sticks 'exit: 1'
vm_tell sticks end
# Ended by Ctrl-C.
vm_tell sticks 'run check-each-int exam-disk check --each'
vm_expect sticks 'out: waiting for sticks: .*'
vm_plug sticks ready "$work/ready.img"
stick_line 1 '48.0 MiB' 'ready' '1 ready, 0 not ready'
vm_tell sticks int
vm_expect sticks 'out: ended by Ctrl-C'
vm_expect sticks 'out: summary: 1 stick\(s\), 1 ready, 0 not ready'
vm_expect sticks 'exit: 0'
vm_tell sticks end
vm_pull sticks ready
# prepare --each, ended by Ctrl-C: a blank stick prepared, one with two partitions
# refused, one declined at its question, one pulled out while its question waits.
mib "$work/fresh.img" 60
mib "$work/split.img" 44
printf 'start=2048, size=40960, type=c\nstart=43008, type=c\n' | sfdisk -q "$work/split.img"
mib "$work/declined.img" 68
mkfs.fat -n KEEP "$work/declined.img" >/dev/null
mib "$work/pulled.img" 72
mkfs.fat -n KEEP "$work/pulled.img" >/dev/null
for image in split declined pulled; do cp "$work/$image.img" "$work/$image.copy"; done
vm_tell sticks 'run prepare-each exam-disk prepare --each'
vm_expect sticks 'out: there before, left alone: /dev/sda'
vm_expect sticks 'out: waiting for sticks: .*'
vm_plug sticks fresh "$work/fresh.img"
vm_expect sticks 'out: layout: the whole device, no partitions'
vm_tell sticks 'in: yes'
stick_line 1 '60.0 MiB' 'prepared' '1 prepared, 0 not prepared'
vm_pull sticks fresh
vm_plug sticks split "$work/split.img"
stick_line 2 '44.0 MiB' 'refused: it holds more than one partition' '1 prepared, 1 not prepared'
vm_pull sticks split
vm_plug sticks declined "$work/declined.img"
vm_expect sticks 'out: layout: .*'
vm_tell sticks 'in: no'
stick_line 3 '68.0 MiB' 'not prepared: nothing erased' '1 prepared, 2 not prepared'
vm_pull sticks declined
vm_plug sticks pulled "$work/pulled.img"
vm_expect sticks 'out: layout: .*'
vm_pull sticks pulled
stick_line 4 '72.0 MiB' 'not prepared: pulled out before the answer; nothing erased' \
  '1 prepared, 3 not prepared'
# Ctrl-C while a question waits and another stick has come meanwhile: the question is
# not answered, and the stick that came is left alone.
mib "$work/asked.img" 80
mib "$work/late.img" 58
cp "$work/late.img" "$work/late.copy"
vm_plug sticks asked "$work/asked.img"
vm_expect sticks 'out: layout: .*'
vm_plug sticks late "$work/late.img"
vm_tell sticks "sh until cat /sys/block/*/size | grep -qx $((58 * 2048)); do usleep 100000; done; udevadm settle"
vm_expect sticks 'sh-exit: 0'
vm_tell sticks int
stick_line 5 '80.0 MiB' 'not prepared: nothing erased' '1 prepared, 4 not prepared'
vm_expect sticks 'out: ended by Ctrl-C'
vm_expect sticks 'out: summary: 5 stick\(s\), 1 prepared, 4 not prepared'
vm_expect sticks 'out:   stick 2: /dev/sd[a-z]+, QEMU QEMU HARDDISK, 44.0 MiB: refused: .*'
vm_expect sticks 'exit: 1'
vm_tell sticks end
! grep -q '58\.0 MiB' "$work/sticks.channel" || die "prepare --each took up a stick after Ctrl-C"
vm_pull sticks asked
vm_pull sticks late
# prepare --each --yes, ended by Ctrl-D: no question, one line.
mib "$work/fresh2.img" 76
vm_tell sticks 'run prepare-each-yes exam-disk prepare --each --yes'
vm_expect sticks 'out: waiting for sticks: .*'
vm_plug sticks fresh2 "$work/fresh2.img"
stick_line 1 '76.0 MiB' 'prepared' '1 prepared, 0 not prepared'
vm_tell sticks eof
vm_expect sticks 'out: summary: 1 stick\(s\), 1 prepared, 0 not prepared'
vm_expect sticks 'exit: 0'
vm_tell sticks end
vm_pull sticks fresh2
# collect --each with a roster, ended by Ctrl-D: two candidates' sticks, the first one
# again, one without a record, and one pulled out while its record is read (its reads
# throttled to 64 KiB/s, so that the pull comes in the middle of the record).
collect_stick() {  # NAME MIB SERIAL [TICKET NAME PAPER-CODE]
  mib "$work/$1.img" "$2"
  mkfs.fat -n EXAMDISK -i "$3" "$work/$1.img" >/dev/null
  [[ $# -gt 3 ]] || return 0
  "$expected_record" "$4" "$5" "$6" >"$work/$1.nam" || die "expected_record failed"
  MTOOLS_SKIP_CHECK=1 mmd -i "$work/$1.img" ::/Source
  MTOOLS_SKIP_CHECK=1 mcopy -i "$work/$1.img" "$work/$1.nam" ::/Source/test20.nam
}
collected_name() {  # TICKET SERIAL RECORD-FILE: its name in the collection
  echo "$1_${2:0:4}-${2:4:4}_$(sha256sum <"$3" | cut -c1-8).nam"
}
collect_stick cand1 84 1A2B0001 0000000001 '张三' VB1
collect_stick cand2 88 1A2B0002 0000000002 '李四' VB2
collect_stick norecord 92 1A2B0003
collect_stick slow 100 1A2B0004
head -c $((1024 * 1024)) /dev/zero >"$work/slow.nam"
MTOOLS_SKIP_CHECK=1 mmd -i "$work/slow.img" ::/Source
MTOOLS_SKIP_CHECK=1 mcopy -i "$work/slow.img" "$work/slow.nam" ::/Source/test20.nam
for image in cand1 cand2 norecord slow; do cp "$work/$image.img" "$work/$image.copy"; done
vm_tell sticks 'run collect-each exam-disk collect --each --roster /collect-roster.csv /coll'
vm_expect sticks 'out: waiting for sticks: .*'
collect_line() {  # NUMBER SIZE LINE-REGEX
  vm_expect sticks "out: stick $1: /dev/sd[a-z]+, QEMU QEMU HARDDISK, $2"
  vm_expect sticks "out: $3"
  vm_expect sticks 'out: next stick'
}
vm_plug sticks cand1 "$work/cand1.img"
collect_line 1 '84.0 MiB' '1/3 collected: 0000000001 张三 VB1'
vm_pull sticks cand1
vm_plug sticks cand2 "$work/cand2.img"
collect_line 2 '88.0 MiB' '2/3 collected: 0000000002 李四 VB2'
vm_pull sticks cand2
vm_plug sticks cand1 "$work/cand1.img"
collect_line 3 '84.0 MiB' '2/3 already collected: 0000000001 张三 VB1 \(nothing added\)'
vm_pull sticks cand1
vm_plug sticks norecord "$work/norecord.img"
collect_line 4 '92.0 MiB' 'not collected: the disk holds no login record'
vm_pull sticks norecord
vm_plug_slow sticks slow "$work/slow.img" $((64 * 1024))
vm_expect sticks 'out: stick 5: /dev/sd[a-z]+, QEMU QEMU HARDDISK, 100.0 MiB'
# Before its line the kernel and udev have read what they look at; after it collect reads
# the file system and the record's 1 MiB: pulled once half of that has come.
half_read=$(($(vm_read_bytes sticks slow) + 512 * 1024))
for _ in $(seq 1200); do
  [[ $(vm_read_bytes sticks slow) -lt $half_read ]] || break
  sleep 0.1
done
[[ $(vm_read_bytes sticks slow) -ge $half_read ]] || die "the slow stick was not read"
vm_pull sticks slow
vm_expect sticks 'out: not collected: the login record cannot be read: the stick was pulled out, or it is broken; nothing was copied'
vm_expect sticks 'out: next stick'
vm_tell sticks eof
vm_expect sticks 'out: ended: no more input \(Ctrl-D\)'
vm_expect sticks 'out: disks: 2 collected, 1 already collected, 2 not collected'
vm_expect sticks 'out: collection /coll: 2 records, 2 ticket numbers'
vm_expect sticks 'out: roster: 3 candidates, 2 collected, 1 missing'
vm_expect sticks 'out:   missing: 0000000003 王五'
vm_expect sticks 'exit: 1'
vm_tell sticks end
# In the collection: the two records under their names, and nothing else.
vm_tell sticks 'run collect-list ls -A /coll'
vm_expect sticks "out: $(collected_name 0000000001 1A2B0001 "$work/cand1.nam")"
vm_expect sticks "out: $(collected_name 0000000002 1A2B0002 "$work/cand2.nam")"
vm_expect sticks 'exit: 0'
vm_tell sticks end
vm_tell sticks 'run collect-count /count-entries /coll'
vm_expect sticks 'out: 2'
vm_expect sticks 'exit: 0'
vm_tell sticks end
# On a terminal of their own, as a person runs them: Ctrl-D ends check --each, Ctrl-C
# (the terminal's, to the whole foreground process group) ends prepare --each.
mib "$work/tty.img" 66
vm_tell sticks 'run check-each-tty on_terminal exam-disk check --each'
vm_expect sticks 'out: waiting for sticks: .*'
vm_plug sticks tty "$work/tty.img"
stick_line 1 '66.0 MiB' 'not ready: no file system labelled EXAMDISK: .*' '0 ready, 1 not ready'
vm_tell sticks 'in: ^D'
vm_expect sticks 'out: ended: no more input \(Ctrl-D\)'
vm_expect sticks 'out: summary: 1 stick\(s\), 0 ready, 1 not ready'
vm_expect sticks 'exit: 1'
vm_tell sticks end
vm_pull sticks tty
vm_tell sticks 'run prepare-each-tty on_terminal exam-disk prepare --each'
vm_expect sticks 'out: waiting for sticks: .*'
vm_plug sticks tty "$work/tty.img"
vm_expect sticks 'out: layout: .*'
vm_tell sticks 'in: yes'
stick_line 1 '66.0 MiB' 'prepared' '1 prepared, 0 not prepared'
vm_tell sticks 'in: ^C'
vm_expect sticks 'out: \^C'
vm_expect sticks 'out: ended by Ctrl-C'
vm_expect sticks 'out: summary: 1 stick\(s\), 1 prepared, 0 not prepared'
vm_expect sticks 'exit: 0'
vm_tell sticks end
vm_pull sticks tty
vm_tell sticks done
vm_end sticks "sticks (limit ${timeout_s}s)"
# Every machine's outcome is in its files; waiting for all children needs no pids.
wait
[[ $(cat "$work/safety.rc" 2>/dev/null) == 0 ]] ||
  die "the safety machine failed (channel: $work/safety.channel)"

for name in prepare check damage sticks safety; do
  sed "s/^/[$name] /" "$work/$name.log"
done
for name in prepare check damage sticks safety; do
  vm_booted "$work/$name.log" "$name (limit ${timeout_s}s)"
  grep -qx 'staff-vm: PASS' "$work/$name.log" || die "VM $name did not pass (console: $work/$name.log)"
done

# What the prepare machine left: checked by mtools, fsck.fat and sfdisk on the host.
host_failures=0
check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "staff vm test: ok: $what"
  else
    echo "staff vm test: FAIL: $what" >&2
    host_failures=$((host_failures + 1))
  fi
}
label_of() { mlabel -i "$1" -s :: | sed 's/^ *Volume label is //; s/ *$//'; }
# libblkid, as mount's LABEL= looks: a FAT file system on the whole image, no partition table.
whole_device_fat() {
  [[ $(blkid -p -o value -s TYPE "$1") == vfat && -z $(blkid -p -o value -s PTTYPE "$1") ]]
}
check "the refused fixed disk is untouched" cmp -s "$work/fixed.img" "$work/fixed.before"
check "the refused stick with two partitions is untouched" \
  cmp -s "$work/twoparts.img" "$work/twoparts.before"
check "the blank stick is labelled EXAMDISK" test "$(label_of "$work/blank.img")" = EXAMDISK
check "the blank stick was formatted whole, without a partition table" \
  whole_device_fat "$work/blank.img"
check "fsck.fat finds the blank stick's file system clean" fsck.fat -n "$work/blank.img"
check "the partitioned stick keeps its partition table" \
  cmp -s "$work/parted.table" <(sfdisk -d "$work/parted.img")
check "the partitioned stick's partition is labelled EXAMDISK" \
  test "$(label_of "$work/parted.img@@1M")" = EXAMDISK
dd if="$work/parted.img" of="$work/parted-partition.img" bs=1M skip=1 status=none
check "fsck.fat finds the partition's file system clean" fsck.fat -n "$work/parted-partition.img"
check "fsck.fat finds the repaired stick clean" fsck.fat -n "$work/damaged.img"
# An empty A:\Source on each prepared stick, so that no login makes a folder there.
empty_source() { [[ $(MTOOLS_SKIP_CHECK=1 mdir -b -i "$1" ::/Source 2>&1) == "" ]]; }
check "the blank stick holds an empty A:\\Source" empty_source "$work/blank.img"
check "the partition holds an empty A:\\Source" empty_source "$work/parted-partition.img"
check "the stick there before the watches began is untouched" \
  cmp -s "$work/before.img" "$work/before.copy"
for image in ready leftover dirty; do
  check "check --each changed nothing on the $image stick" cmp -s "$work/$image.img" "$work/$image.copy"
done
for image in cand1 cand2 norecord slow; do
  check "collect --each changed nothing on the $image stick" cmp -s "$work/$image.img" "$work/$image.copy"
done
for image in split declined pulled late; do
  check "prepare --each left the $image stick untouched" cmp -s "$work/$image.img" "$work/$image.copy"
done
for image in fresh fresh2 tty; do
  check "prepare --each labelled the $image stick EXAMDISK" test "$(label_of "$work/$image.img")" = EXAMDISK
  check "fsck.fat finds the $image stick's file system clean" fsck.fat -n "$work/$image.img"
done
safety_checks

[[ $host_failures -eq 0 ]] || die "$host_failures check(s) of the images failed (images: $work)"
rm -rf "$work"
echo "staff vm test: PASS"
