#!/bin/busybox sh
# /init of the crash-state VMs (see crash-states.sh). The kernel command line says what
# this boot does:
#   exam_crash=login     /dev/vda is the exam disk, served by the logging block server,
#                        and /dev/vdb its marker disk: mounts the disk as vfat with
#                        exam_crash_opts, runs a candidate's login on it (the probe's
#                        crash-login phase), unmounts it and powers off.
#   exam_crash=damaged   /dev/vda is a damaged exam disk: mounts it, reads every folder
#                        (where the kernel finds the damage and remounts the disk
#                        read-only), then runs the probe's damaged phase, a login, twice.
#   exam_crash=states    /dev/vda holds exam_crash_count floppy images end to end (states
#                        crash_replay.py rebuilt): mounts each in turn through a loop
#                        device with exam_crash_opts and prints what the kernel shows of
#                        it ("slot N: state: ...", the probe's state phase).
#   exam_crash=timing    /dev/vda is an exam disk: mounts it with exam_crash_opts and
#                        times the record's write (the probe's timing phase) and a whole
#                        run (tag, record, tag removed; the crash-login phase, with
#                        /dev/vdb as its marker disk).
# exam_crash_writeback=fast makes the kernel's writeback run every 10 ms instead of every
# 5 s, so that more of its own writes fall between the program's steps.
vm_tag=crash-vm
. /vm_guest.sh
export PATH=/bin

mode=$(vm_boot_arg exam_crash login)
opts=$(vm_boot_arg exam_crash_opts utf8)
writeback=$(vm_boot_arg exam_crash_writeback default)
count=$(vm_boot_arg exam_crash_count 0)
echo "crash-vm: $mode, mount options $opts, writeback $writeback"
for _ in $(seq 100); do
  [ -b /dev/vda ] && break
  usleep 100000
done

if [ "$writeback" = fast ]; then
  echo 1 >/proc/sys/vm/dirty_writeback_centisecs
  echo 1 >/proc/sys/vm/dirty_expire_centisecs
fi

drive=/drive/a
mkdir -p "$drive"
mount_disk() {
  mount -t vfat -o "uid=0,gid=0,shortname=mixed,$opts" /dev/vda "$drive"
}
mounted_read_only() {
  grep -q "^/dev/vda $drive vfat ro[,]" /proc/mounts
}

login_boot() {
  [ -b /dev/vdb ] || { fail "the marker disk /dev/vdb did not appear"; return; }
  mount_disk || { fail "mount -t vfat $opts /dev/vda"; return; }
  if EXAM_LOGIN_DRIVE_A=$drive /probe crash-login /dev/vdb; then
    echo "crash-vm: login passed"
  else
    fail "the login"
  fi
  umount "$drive" || fail "umount $drive"
}

say_mount() {  # WHEN
  if mounted_read_only; then
    echo "crash-vm: $1: the disk is mounted read-only"
  else
    echo "crash-vm: $1: the disk is writable"
  fi
}

damaged_boot() {
  mount_disk || { fail "mount -t vfat $opts /dev/vda"; return; }
  ls -laR "$drive" >/dev/null 2>&1
  say_mount "after reading every folder"
  for run in first second; do
    EXAM_LOGIN_DRIVE_A=$drive /probe damaged || fail "the $run damaged run"
    say_mount "after the $run run"
  done
  dmesg | grep 'FAT-fs' | sed 's/^\[[ 0-9.]*\] /crash-vm: kernel: /'
  umount "$drive" || fail "umount $drive"
}

states_boot() {
  slot=0
  while [ "$slot" -lt "$count" ]; do
    losetup -o $((slot * 1474560)) /dev/loop0 /dev/vda || { fail "losetup of slot $slot"; return; }
    if mount -t vfat -o "uid=0,gid=0,shortname=mixed,$opts" /dev/loop0 "$drive" 2>/dev/null; then
      echo "slot $slot: $(EXAM_LOGIN_DRIVE_A=$drive /probe state)"
      umount "$drive" || fail "umount of slot $slot"
    else
      echo "slot $slot: state: not mountable"
    fi
    losetup -d /dev/loop0 || fail "losetup -d after slot $slot"
    slot=$((slot + 1))
  done
  echo "crash-vm: $count states looked at"
}

timing_boot() {
  mount_disk || { fail "mount -t vfat $opts /dev/vda"; return; }
  EXAM_LOGIN_DRIVE_A=$drive /probe timing || fail "the timing phase"
  for run in 1 2 3 4 5; do
    EXAM_LOGIN_DRIVE_A=$drive /probe crash-login /dev/vdb | grep '^timing: ' || fail "run $run"
  done
  umount "$drive" || fail "umount $drive"
}

if ! [ -b /dev/vda ]; then
  fail "the virtio disk /dev/vda did not appear"
else
  case $mode in
  login) login_boot ;;
  damaged) damaged_boot ;;
  timing) timing_boot ;;
  states) states_boot ;;
  *) fail "unknown boot $mode" ;;
  esac
fi

if [ -z "$failures" ]; then
  echo "crash-vm: PASS"
else
  echo "crash-vm: FAIL$failures"
fi
poweroff -f
