#!/bin/busybox sh
# /init of the test VM. Mounts the two FAT images as vfat, runs the probe's phases on
# them and prints one summary line, "vfat-vm: PASS" or "vfat-vm: FAIL ...", which the
# host looks for. Whatever happens, the images are unmounted (so that the host sees
# every byte) and the machine is powered off.
/bin/busybox mkdir -p /proc /sys /dev /bin /sbin
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

failures=""
fail() {
  echo "vfat-vm: FAIL: $*"
  failures="$failures [$*]"
}

while read -r module; do
  [ -n "$module" ] || continue
  insmod "/modules/$module" || fail "insmod $module"
done </modules/load.order

# The virtio disks appear asynchronously once virtio_blk is loaded.
for _ in $(seq 100); do
  [ -b /dev/vda ] && [ -b /dev/vdb ] && break
  usleep 100000
done

opts=uid=0,gid=0,shortname=mixed,utf8
drive=/drive/a
full=/drive/full
mkdir -p "$drive" "$full"

phase() {
  echo "vfat-vm: phase $1"
  if EXAM_LOGIN_DRIVE_A="$2" /probe "$1"; then
    echo "vfat-vm: phase $1 passed"
  else
    fail "phase $1"
  fi
}

if ! [ -b /dev/vda ] || ! [ -b /dev/vdb ]; then
  fail "virtio disks /dev/vda and /dev/vdb did not appear"
elif ! mount -t vfat -o "$opts" /dev/vda "$drive"; then
  fail "mount -t vfat /dev/vda"
else
  phase disk "$drive"
  if mount -o remount,ro "$drive"; then
    phase readonly "$drive"
    mount -o remount,rw "$drive" || fail "remount,rw"
  else
    fail "remount,ro"
  fi
  phase leave-tag "$drive"
  sync
  umount "$drive" || fail "umount $drive"

  if mount -t vfat -o "$opts" /dev/vdb "$full"; then
    # Fill every free cluster; dd ends with "No space left on device".
    dd if=/dev/zero of="$full/FILL.BIN" bs=512 2>/dev/null
    sync
    phase full "$full"
    sync
    umount "$full" || fail "umount $full"
  else
    fail "mount -t vfat /dev/vdb"
  fi
fi

if [ -z "$failures" ]; then
  echo "vfat-vm: PASS"
else
  echo "vfat-vm: FAIL$failures"
fi
sync
poweroff -f
