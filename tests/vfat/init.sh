#!/bin/busybox sh
# /init of the test VM. The kernel command line's exam_boot= picks what this boot does:
#   main      mounts the two FAT images as vfat, runs the probe's phases on them and
#             prints one summary line, "vfat-vm: PASS" or "vfat-vm: FAIL ...", which the
#             host looks for; whatever happens, the images are unmounted (so that the host
#             sees every byte) and the machine is powered off.
#   cut:OP:N  writes the record on the first image and returns, then writes it on the
#             second until the Nth call of OP and cuts the power there: no sync, no
#             unmount. Reaching the end of this script means the cut did not happen.
#   stick     an exam machine with the stick (the second disk's partition, labelled
#             EXAMDISK) as drive A: by the fstab line: as the candidate, the probe's
#             stick phase (mount, use, unmount, mount again), then a record write, after
#             which the power is cut at once.
vm_tag=vfat-vm
. /vm_guest.sh
export PATH=/bin

boot=$(vm_boot_arg exam_boot main)
echo "vfat-vm: boot $boot"

# The virtio disks appear asynchronously once virtio_blk is loaded.
for _ in $(seq 100); do
  [ -b /dev/vda ] && [ -b /dev/vdb ] && break
  usleep 100000
done

opts=uid=0,gid=0,shortname=mixed,utf8
drive=/drive/a
second=/drive/b
mkdir -p "$drive" "$second"

# The candidate's session has no EXAM_LOGIN_DRIVE_A: drive A: is /media/floppy0.
candidate_phase() {  # NAME [ARGUMENTS...]
  name=$1
  shift
  echo "vfat-vm: phase $name"
  if su -s /bin/sh candidate -c "exec env -u EXAM_LOGIN_DRIVE_A /probe $name $*"; then
    echo "vfat-vm: phase $name passed"
  else
    fail "phase $name"
  fi
}

phase() {  # NAME DRIVE [ARGUMENTS...]
  name=$1 where=$2
  shift 2
  echo "vfat-vm: phase $name"
  if EXAM_LOGIN_DRIVE_A="$where" /probe "$name" "$@"; then
    echo "vfat-vm: phase $name passed"
  else
    fail "phase $name"
  fi
}

main_boot() {
  if ! mount -t vfat -o "$opts" /dev/vda "$drive"; then
    fail "mount -t vfat /dev/vda"
    return
  fi
  phase disk "$drive"
  if mount -o remount,ro "$drive"; then
    phase readonly "$drive"
    mount -o remount,rw "$drive" || fail "remount,rw"
  else
    fail "remount,ro"
  fi
  phase timing "$drive"
  phase leave-tag "$drive"
  sync
  umount "$drive" || fail "umount $drive"

  if mount -t vfat -o "$opts" /dev/vdb "$second"; then
    # Fill every free cluster; dd ends with "No space left on device".
    dd if=/dev/zero of="$second/FILL.BIN" bs=512 2>/dev/null
    sync
    phase full "$second"
    sync
    umount "$second" || fail "umount $second"
  else
    fail "mount -t vfat /dev/vdb"
  fi
}

cut_boot() {  # OP N
  mount -t vfat -o "$opts" /dev/vda "$drive" || fail "mount -t vfat /dev/vda"
  mount -t vfat -o "$opts" /dev/vdb "$second" || fail "mount -t vfat /dev/vdb"
  [ -z "$failures" ] || return
  phase write "$drive"
  [ -z "$failures" ] || return
  phase cut "$second" "$1" "$2"
  fail "the power was not cut at $1 call $2"
}

stick_boot() {
  stick=/dev/vdb1
  for _ in $(seq 50); do
    [ -b "$stick" ] && break
    usleep 100000
  done
  [ -b "$stick" ] || { fail "the stick's partition $stick did not appear"; return; }
  # The mount point, made once; the candidate's to write, so that nothing but the
  # program's own check keeps a record off the local disk while no stick is mounted.
  mkdir -p /media/floppy0 /home/candidate
  chown candidate:candidate /media/floppy0 /home/candidate
  candidate_phase stick "$stick"
  [ -z "$failures" ] || return
  candidate_phase write
  [ -z "$failures" ] || return
  echo "vfat-vm: cutting the power after the write returned"
  echo b >/proc/sysrq-trigger
  fail "the power was not cut"
}

if ! [ -b /dev/vda ] || ! [ -b /dev/vdb ]; then
  fail "virtio disks /dev/vda and /dev/vdb did not appear"
else
  case $boot in
  main) main_boot ;;
  stick) stick_boot ;;
  cut:*:*)
    point=${boot#cut:}
    cut_boot "${point%%:*}" "${point#*:}"
    ;;
  *) fail "unknown boot $boot" ;;
  esac
fi

vm_finish
