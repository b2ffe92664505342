#!/bin/busybox sh
# /init of the staff tools' test VM: exam-disk check and prepare on USB sticks
# (usb-storage, removable) beside a fixed virtio disk, as root and as the candidate, with
# the staff guide's fstab line. The kernel command line's exam_boot= picks the boot:
#   prepare  prepare refused on the fixed disk, on a stick with two partitions, on one in
#            use as swap and on a mounted stick, declined at its
#            question, and done on a blank stick (whole device) and on a stick with one
#            partition; the host then reads the sticks.
#   check    a stick with one FAT32 partition labelled EXAMDISK: not mounted, mounted by the
#            fstab line (ready), checked by the candidate, with a run tag and a record
#            left, read-only, iocharset=utf8, mounted by root for nobody, with the dirty
#            flag of a mount never ended; each problem's mend is run and mends it; a
#            folder of it bind-mounted as drive A:; mounted where the automounter puts
#            it, once and twice; a second device labelled EXAMDISK.
#   damage   a stick whose FAT frees a cluster of a file's chain: found unmounted and
#            mounted, then the kernel's own remount-ro when the file is read; the mend
#            repairs it.
#   sticks   driven by the host: udev runs; sticks are plugged and pulled while
#            exam-disk check --each and prepare --each watch.
#   safety   driven by the host: prepare erases only the stick it holds and showed
#            (staff-safety.sh).
# Each ends with "staff-vm: PASS" or "staff-vm: FAIL ...", then powers off.
vm_tag=staff-vm
. /vm_guest.sh
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# busybox's shell runs its own applets before anything on PATH; the commands that check
# prints, and the candidate's mount, go through bash and util-linux's mount instead.
rm -f /bin/mount /bin/umount

boot=$(vm_boot_arg exam_boot none)
echo "staff-vm: boot $boot"

# The disk of a given size in 512-byte sectors (the host makes each a different size).
disk_of_size() {
  for size_file in /sys/block/*/size; do
    [ -r "$size_file" ] || continue
    if [ "$(cat "$size_file")" = "$1" ]; then
      basename "$(dirname "$size_file")"
      return 0
    fi
  done
  return 1
}
wait_for_disks() {  # SECTORS...: waits until a disk of each size is there
  for _ in $(seq 300); do
    all=yes
    for size in "$@"; do
      disk_of_size "$size" >/dev/null || all=no
    done
    [ $all = yes ] && return 0
    usleep 100000
  done
  fail "disks of $* sectors did not all appear"
  return 1
}

# exam-disk as a person runs it; its output in /tmp/NAME.out, echoed with the name.
run() {  # NAME EXPECTED-EXIT COMMAND...
  name=$1 want=$2
  shift 2
  "$@" >/tmp/"$name".out 2>&1 </tmp/answer
  got=$?
  sed "s/^/[$name] /" /tmp/"$name".out
  [ "$got" = "$want" ] || fail "$name: exit status $got, expected $want"
}
answer() { echo "$1" >/tmp/answer; }
answer ""
has() {  # NAME EXTENDED-REGEX: a line matches
  grep -Eq -- "$2" /tmp/"$1".out || fail "$1: no line matches /$2/"
}
lacks() {  # NAME EXTENDED-REGEX: no line matches
  ! grep -Eq -- "$2" /tmp/"$1".out || fail "$1: a line matches /$2/"
}
problems() {  # NAME N: exactly N problems listed
  [ "$(grep -c '^problem: ' /tmp/"$1".out)" = "$2" ] || fail "$1: not $2 problems"
}
# Runs each command check gave as a mend, as root, as a person would paste it.
mend() {  # NAME
  grep '^  mend: ' /tmp/"$1".out | sed 's/^  mend: //' | uniq >/tmp/"$1".mends
  while IFS= read -r command; do
    echo "staff-vm: mend: $command"
    bash -c "$command" </dev/null 2>&1 | sed 's/^/    /'
  done </tmp/"$1".mends
}
as_candidate() { su -s /usr/bin/bash candidate -c "$*"; }
check() { exam-disk check "$@"; }

prepare_boot() {
  wait_for_disks 131072 163840 || return
  fixed=vda
  whole=$(disk_of_size 131072)
  parted=$(disk_of_size 163840)
  echo "staff-vm: fixed disk $fixed, blank stick $whole, stick with a partition $parted"
  [ "$(cat /sys/block/$whole/removable)" = 1 ] || fail "the USB stick $whole is not removable"

  run fixed 1 exam-disk prepare --yes /dev/$fixed
  has fixed "refused: it is not a removable device"
  lacks fixed "Type yes"

  wait_for_disks 114688 98304 || return
  twoparts=$(disk_of_size 114688)
  swapstick=$(disk_of_size 98304)
  run twoparts 1 exam-disk prepare --yes /dev/$twoparts
  has twoparts "refused: it holds more than one partition"
  lacks twoparts "^made "
  for _ in $(seq 50); do
    [ -b "/dev/${swapstick}1" ] && break
    usleep 100000
  done
  mkswap "/dev/${swapstick}1" >/dev/null && swapon "/dev/${swapstick}1" || fail "swap on ${swapstick}1"
  run swap 1 exam-disk prepare --yes /dev/$swapstick
  has swap "refused: it is a system disk"
  lacks swap "^made "
  swapoff "/dev/${swapstick}1"

  answer no
  run declined 1 exam-disk prepare /dev/$whole
  has declined "^device: /dev/$whole, QEMU QEMU HARDDISK, 64.0 MiB$"
  has declined "^layout: the whole device, no partitions$"
  has declined "Everything on /dev/$whole will be erased"
  has declined "nothing erased"
  answer yes
  run whole 0 exam-disk prepare /dev/$whole
  has whole "^made a FAT file system labelled EXAMDISK on /dev/$whole$"
  has whole "^file system: FAT16, label EXAMDISK$"
  has whole "^file system check: clean"
  has whole "the stick is an exam disk"
  answer ""

  mkdir -p /mnt/old
  mount -t vfat "/dev/${parted}1" /mnt/old || fail "mount ${parted}1"
  run mounted 1 exam-disk prepare --yes "/dev/${parted}"
  has mounted "refused: it is mounted \(/mnt/old\)"
  umount /mnt/old
  # Named by its partition, the stick is prepared on it.
  run parted 0 exam-disk prepare --yes "/dev/${parted}1"
  has parted "^layout: one partition, /dev/${parted}1$"
  has parted "^made a FAT file system labelled EXAMDISK on /dev/${parted}1$"
  has parted "the stick is an exam disk"

  # A stick holding a login record is erased only once its collection holds the record,
  # or when the record is given up.
  wait_for_disks 122880 || return
  recorded=$(disk_of_size 122880)
  run uncollected 1 exam-disk prepare --yes /dev/$recorded
  has uncollected "refused: it holds a login record \(1234567890 张 Wei ABC\): collect it first \(exam-disk collect FOLDER\)"
  lacks uncollected "^made "
  mkdir -p /elsewhere
  run elsewhere 1 exam-disk prepare --yes --collected-in /elsewhere /dev/$recorded
  has elsewhere "refused: it holds a login record \(1234567890 张 Wei ABC\) that the collection /elsewhere does not hold"
  mkdir -p /mnt/rec
  mount -t vfat -o ro /dev/$recorded /mnt/rec || fail "mount $recorded"
  run collect-it 0 env EXAM_LOGIN_DRIVE_A=/mnt/rec exam-disk collect /room
  umount /mnt/rec
  run collected 0 exam-disk prepare --yes --collected-in /room /dev/$recorded
  has collected "the stick is an exam disk"
  cmp /record.expected /room/1234567890_*.nam || fail "the collection lost the record"
  # A record given up: --discard-record.
  mount -t vfat /dev/$recorded /mnt/rec && cp /record.expected /mnt/rec/Source/test20.nam &&
    umount /mnt/rec || fail "a new record on $recorded"
  run discarded 0 exam-disk prepare --yes --discard-record /dev/$recorded
  has discarded "the stick is an exam disk"
}

check_boot() {
  wait_for_disks 196608 || return
  stick=$(disk_of_size 196608)
  part=/dev/${stick}1
  for _ in $(seq 50); do
    [ -b "$part" ] && break
    usleep 100000
  done
  mkdir -p /media/floppy0 /home/candidate
  chown candidate:candidate /home/candidate

  # check reads the stick and changes nothing on it.
  before=$(md5sum <"/dev/$stick")
  run unmounted 1 check
  [ "$(md5sum <"/dev/$stick")" = "$before" ] || fail "check changed the unmounted stick"
  has unmounted "^device: $part, not mounted$"
  has unmounted "^file system: FAT32, label EXAMDISK$"
  has unmounted "^file system check: clean"
  has unmounted "^problem: the stick is not mounted at drive A:$"
  has unmounted "^  mend: mount /media/floppy0$"
  problems unmounted 1
  mend unmounted

  # Mounted by the candidate through the fstab line; root's check takes the candidate
  # from that line.
  umount /media/floppy0
  as_candidate mount /media/floppy0 || fail "the candidate's mount"
  run ready 0 check
  has ready "^drive A: /media/floppy0$"
  has ready "^device: $part, mounted at /media/floppy0$"
  has ready "^file system check: clean \(fsck.fat -n finds nothing; the dirty flag is this mount's\)$"
  has ready "^mount: utf8, owner candidate, read-write$"
  has ready "^free space: [0-9.]+ MiB \([0-9]+ clusters\)$"
  has ready "^run tag: none$"
  has ready "^login record: none$"
  has ready "^ready for a candidate$"
  run named 0 check --candidate 1000
  run other 1 check --candidate root
  has other "^problem: the files belong to candidate, not to the candidate root$"
  run nobody 2 check --candidate no-such-user

  # The candidate may not read the device: check says what it could not check, and how.
  run by-candidate 1 as_candidate exam-disk check
  has by-candidate "^file system check: not checked: $part cannot be read \(Permission denied\)$"
  has by-candidate "^  mend: sudo exam-disk check --candidate candidate$"
  has by-candidate "^mount: utf8, owner candidate, read-write$"
  problems by-candidate 1

  # A run tag and a login record left behind.
  as_candidate "printf 'Torvane KAM\r\n' >/media/floppy0/RUN.TAG && mkdir /media/floppy0/Source &&
    cp /record.expected /media/floppy0/Source/test20.nam" || fail "leaving a tag and a record"
  run leftovers 1 check
  has leftovers "^run tag: A:.RUN.TAG, left behind$"
  has leftovers "^  ticket number: 1234567890$"
  has leftovers "^  mend: exam-disk clear-tag$"
  has leftovers "^  mend: exam-disk collect FOLDER$"
  problems leftovers 2
  mend leftovers
  # Named after the stick's FAT serial number, as blkid shows it (1A2B-3C4D).
  serial=$(fatlabel -i "$part" 2>/dev/null | tail -n 1 | tr a-f A-F | sed 's/^\(....\)\(....\)$/\1-\2/')
  cmp /record.expected FOLDER/1234567890_"$serial"_*.nam || fail "the mend did not collect the record"
  # Collected, the record may go.
  rm /media/floppy0/Source/test20.nam
  run cleared 0 check

  mount -o remount,ro /media/floppy0
  run readonly 1 check
  has readonly "^mount: utf8, owner candidate, read-only$"
  has readonly "^problem: the disk is mounted read-only$"
  problems readonly 1
  mend readonly
  run rw-again 0 check

  umount /media/floppy0
  mount -t vfat -o iocharset=utf8,uid=1000,gid=1000 "$part" /media/floppy0 || fail "iocharset mount"
  run iocharset 1 check
  has iocharset "^mount: iocharset=utf8, owner candidate, read-write$"
  has iocharset "^problem: mounted with iocharset=utf8"
  has iocharset "^  mend: umount /media/floppy0 && mount -t vfat -o utf8,uid=candidate,gid=candidate $part /media/floppy0$"
  mend iocharset
  run utf8-again 0 check

  umount /media/floppy0
  mount "$part" /media/floppy0 || fail "root's mount"
  run root-mount 1 check
  has root-mount "owner root"
  has root-mount "^problem: the files belong to root, not to the candidate candidate$"
  mend root-mount
  run candidate-again 0 check

  # A mount that was never ended leaves the dirty flag (FAT32: bit 0 of byte 65).
  umount /media/floppy0
  printf '\001' | dd of="$part" bs=1 seek=65 conv=notrunc 2>/dev/null
  run dirty 1 check
  has dirty "^file system check: consistent, but not unmounted cleanly \(the dirty flag is set\)$"
  has dirty "^problem: the stick was not unmounted cleanly"
  has dirty "^  mend: fsck.fat -a $part$"
  problems dirty 2
  # The mends clear the flag and mount the stick again.
  mend dirty
  run undirtied 0 check
  umount /media/floppy0

  # A folder of the stick's file system mounted as drive A:, not its root: no disk.
  mkdir -p /mnt/stick
  mount -t vfat -o utf8,uid=1000,gid=1000 "$part" /mnt/stick || fail "mount at /mnt/stick"
  mkdir -p /mnt/stick/SUB
  mount --bind /mnt/stick/SUB /media/floppy0 || fail "bind mount of SUB"
  run bound 1 check
  has bound "^problem: drive A: shows the folder /SUB of its file system, not the file system's root"
  has bound "^  mend: umount /media/floppy0$"
  has bound "^file system check: clean"
  problems bound 1
  run bound-status 1 exam-disk status
  has bound-status "^disk: none$"
  umount /media/floppy0
  umount /mnt/stick

  # Mounted for the candidate where the desktop's automounter puts it: drive A: with no
  # set-up; a second mount of it beside is a second stick, and check takes neither.
  mkdir -p /media/candidate/EXAMDISK /media/candidate/EXAMDISK1
  mount -t vfat -o utf8,uid=1000,gid=1000 "$part" /media/candidate/EXAMDISK || fail "automount place"
  run automounted 0 check
  has automounted "^drive A: /media/candidate/EXAMDISK$"
  has automounted "^device: $part, mounted at /media/candidate/EXAMDISK$"
  mount -t vfat -o utf8,uid=1000,gid=1000 "$part" /media/candidate/EXAMDISK1 || fail "second mount"
  run two-mounted 1 check
  has two-mounted "^problem: 2 sticks labelled EXAMDISK are in sight \(/media/candidate/EXAMDISK, /media/candidate/EXAMDISK1\)"
  lacks two-mounted "^device:"
  umount /media/candidate/EXAMDISK1 /media/candidate/EXAMDISK

  # A second device labelled EXAMDISK, not mounted: both are named, neither is checked.
  dd if=/dev/zero of=/tmp/second.img bs=1M count=8 2>/dev/null
  mkfs.fat -n EXAMDISK /tmp/second.img >/dev/null || fail "mkfs.fat of the second disk"
  losetup /dev/loop0 /tmp/second.img || fail "losetup of the second disk"
  run two-devices 1 check
  has two-devices "^problem: 2 sticks labelled EXAMDISK are in sight \(($part, /dev/loop0|/dev/loop0, $part)\)"
  lacks two-devices "^device:"
  losetup -d /dev/loop0
}

damage_boot() {
  wait_for_disks 131072 || return
  stick=/dev/$(disk_of_size 131072)
  mkdir -p /media/floppy0 /home/candidate
  before=$(md5sum <"$stick")
  run damaged-unmounted 1 check
  [ "$(md5sum <"$stick")" = "$before" ] || fail "check changed the damaged stick"
  has damaged-unmounted "^device: $stick, not mounted$"
  has damaged-unmounted "^file system check: damaged"
  has damaged-unmounted "^  fsck.fat: .*[Ff]ree cluster"
  has damaged-unmounted "^problem: the file system is damaged$"
  has damaged-unmounted "^  mend: fsck.fat -a $stick$"

  as_candidate mount /media/floppy0 || fail "the candidate's mount"
  run damaged-mounted 1 check
  has damaged-mounted "^problem: the file system is damaged$"
  has damaged-mounted "^  mend: umount /media/floppy0 && fsck.fat -a $stick$"
  lacks damaged-mounted "read-only"

  # Reading the file makes the kernel find the free cluster and remount read-only.
  as_candidate cat /media/floppy0/BIG.BIN >/dev/null 2>&1 && fail "reading the broken chain succeeded"
  run kernel-ro 1 check
  has kernel-ro "^mount: utf8, owner candidate, read-only after errors$"
  has kernel-ro "^problem: the kernel found damage and made the file system read-only$"
  has kernel-ro "^problem: the file system is damaged$"
  mend kernel-ro
  as_candidate mount /media/floppy0 || fail "the candidate's mount after the repair"
  run repaired 0 check
  umount /media/floppy0
}

# The device manager, as on a desktop: exam-disk's --each commands listen to it.
start_udevd() {
  mkdir -p /run/udev
  /lib/systemd/systemd-udevd --daemon || { fail "systemd-udevd did not start"; return 1; }
  for _ in $(seq 300); do
    [ -e /run/udev/control ] && return 0
    usleep 100000
  done
  fail "systemd-udevd made no /run/udev/control"
  return 1
}

# Sticks the host plugs and pulls while the machine runs; the host says which command
# to run ("run NAME COMMAND...", its input and its end through vm_relay) or which disk
# to wait for ("disk SECTORS"), until "done".
sticks_boot() {
  # Without the device manager the --each commands say so rather than wait for nothing.
  for command in check prepare; do
    run "$command-each-no-udev" 1 exam-disk "$command" --each
    has "$command-each-no-udev" "^exam-disk: $command: the device manager \(udev\) is not running"
  done
  start_udevd || return
  # Terminals for the commands run as a person runs them (on_terminal).
  mkdir -p /dev/pts
  mount -t devpts devpts /dev/pts || fail "mount devpts"
  vm_host_open || return
  host_say ready
  while host_hear; do
    case $heard in
    "run "*)
      # shellcheck disable=SC2086
      set -- ${heard#run }
      name=$1
      shift
      vm_relay "$name" "$@"
      ;;
    "disk "*)
      # A disk of this many sectors, once udev has seen it: "disk: NAME".
      wait_for_disks "${heard#disk }" && udevadm settle &&
        host_say "disk: $(disk_of_size "${heard#disk }")"
      ;;
    done) break ;;
    *) fail "sticks: the host said \"$heard\"" ;;
    esac
  done
}

case $boot in
prepare) prepare_boot ;;
sticks) sticks_boot ;;
safety)
  . /staff-safety.sh
  safety_boot
  ;;
check) check_boot ;;
damage) damage_boot ;;
*) fail "unknown boot $boot" ;;
esac

vm_finish
