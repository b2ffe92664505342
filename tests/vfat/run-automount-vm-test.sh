#!/usr/bin/env bash
# Drive A: with no set-up, on the desktop's real automounting service: Debian's kernel
# under qemu (TCG) with two USB sticks labelled EXAMDISK and, in the initramfs, udev,
# the system bus, polkit and udisks2 as Debian installs them (see automount-init.sh).
# No fstab line names the sticks: udisks, asked by the candidate as a desktop's volume
# monitor asks it, mounts them at /media/candidate/EXAMDISK and EXAMDISK1. A polkit rule
# lets the candidate mount without a logind session, which the VM has not: on a desktop
# the active local session is what allows it.
#
# Usage: run-automount-vm-test.sh EXAM_DISK WORK_PARENT
#   EXAM_DISK    exam-disk built for the VM (without sanitizers)
#   WORK_PARENT  folder under which a fresh work folder is made for this run
# Environment: EXAM_VFAT_KERNEL, EXAM_VFAT_TIMEOUT (seconds the VM may run, default 240).
set -euo pipefail

die() {
  echo "automount vm test: FAIL: $*" >&2
  exit 1
}

script_dir=$(cd "$(dirname "$0")" && pwd)
source "$script_dir/vm_lib.sh"
vm_usage 2 "$0 EXAM_DISK WORK_PARENT" "$@"
exam_disk=$1
timeout_s=${EXAM_VFAT_TIMEOUT:-240}
multiarch=$(gcc -print-multiarch)
udisksd=/usr/libexec/udisks2/udisksd
polkitd=/usr/lib/polkit-1/polkitd
vm_require_tools qemu-system-x86_64 cpio timeout sfdisk mkfs.fat /usr/sbin/fatlabel dbus-uuidgen /usr/bin/udevadm \
  /usr/bin/dbus-daemon /usr/bin/dbus-send "$polkitd" "$udisksd" /usr/bin/udisksctl /usr/bin/mount /usr/bin/su
[[ -x $exam_disk ]] || die "no exam-disk at $exam_disk"
vm_find_busybox
vm_find_kernel

work=$(mktemp -d "$2/automount.XXXXXX")
echo "automount vm test: kernel $vm_kernel, work folder $work"

root=$work/initramfs
vm_root_begin "$root" "$script_dir/automount-init.sh"
mkdir -p "$root/usr/bin" "$root/lib/systemd" "$root/lib/udev" "$root/etc/polkit-1/rules.d"
cp "$exam_disk" "$root/usr/bin/exam-disk"
chmod 755 "$root/usr/bin/exam-disk"
vm_add_modules xhci-pci usb-storage sd_mod fat vfat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8
# The services with their libraries, libblockdev's plugins (loaded at run time), and
# their configuration as the packages install it; udev's rules without the hardware
# database, which the sticks do not need.
for tool in /usr/bin/bash /usr/bin/su /usr/bin/mount /usr/bin/umount /usr/bin/udevadm \
  /usr/bin/dbus-daemon /usr/bin/dbus-send "$polkitd" "$udisksd" /usr/bin/udisksctl /usr/sbin/fsck.fat \
  /usr/sbin/fatlabel /usr/lib/"$multiarch"/libbd_*.so.2; do
  vm_copy_into_root "$tool"
  vm_copy_libraries "$tool"
done
vm_copy_libraries "$root/usr/bin/exam-disk"
# exam-disk converts names on the disk from code page 936 through iconv.
vm_add_gconv
ln -sf /usr/bin/udevadm "$root/lib/systemd/systemd-udevd"
cp -a /lib/udev/rules.d "$root/lib/udev/"
for folder in /usr/share/dbus-1 /usr/share/polkit-1 /etc/polkit-1 /etc/libblockdev /etc/udisks2 \
  /etc/udev /etc/dbus-1; do
  [[ -d $folder ]] || die "$folder is missing (packages udev, dbus-daemon, polkitd, udisks2)"
  mkdir -p "$root$(dirname "$folder")"
  cp -a "$folder" "$root$folder"
done
cat >"$root/etc/polkit-1/rules.d/50-candidate.rules" <<'EOF'
// The candidate may mount and unmount sticks, as an active local session may.
polkit.addRule(function(action, subject) {
  if (action.id.indexOf("org.freedesktop.udisks2.") == 0 && subject.user == "candidate") {
    return polkit.Result.YES;
  }
});
EOF
vm_add_accounts
# No fstab line: udisks would mount the sticks where it says instead.
: >"$root/etc/fstab"
echo "messagebus:x:100:101::/nonexistent:/usr/sbin/nologin" >>"$root/etc/passwd"
echo "polkitd:x:101:102::/nonexistent:/usr/sbin/nologin" >>"$root/etc/passwd"
printf 'messagebus:x:101:\npolkitd:x:102:\n' >>"$root/etc/group"
dbus-uuidgen >"$root/etc/machine-id"
vm_pack "$work/initramfs.cpio"

# The sticks, told apart in the guest by their sizes: 64 MiB with one FAT32 partition
# labelled EXAMDISK, 48 MiB formatted whole under another label, which the guest changes.
truncate -s 64M "$work/first.img"
echo 'start=2048, type=c' | sfdisk -q "$work/first.img"
mkfs.fat -F 32 -n EXAMDISK --offset 2048 "$work/first.img" $((64 * 1024 - 1024)) >/dev/null
truncate -s 48M "$work/second.img"
mkfs.fat -n OTHER "$work/second.img" >/dev/null

usb() { # ID IMAGE
  echo "-drive if=none,id=$1,file=$2,format=raw,cache=writeback -device usb-storage,bus=xhci.0,drive=$1,removable=on"
}
# The services and their libraries need more than the other VMs' memory.
# shellcheck disable=SC2046
vm_boot "$work/initramfs.cpio" "$work/automount.log" "" "$timeout_s" -m 768M \
  -device qemu-xhci,id=xhci $(usb first "$work/first.img") $(usb second "$work/second.img")
grep -a '^automount-vm: \|^\[[a-z]' "$work/automount.log" || true
vm_booted "$work/automount.log" "the automount VM"
grep -aq '^automount-vm: PASS$' "$work/automount.log" || die "see $work/automount.log"
rm -rf "$work"
echo "automount vm test: PASS"
