#!/bin/busybox sh
# /init of the automount test VM: two FAT sticks labelled EXAMDISK, no fstab line, and
# the desktop's own automounting service: udev, the system bus, polkit and udisks2. The
# candidate mounts each stick through udisks (what a desktop's volume monitor does when
# a stick goes in) and exam-disk, run as the candidate and as root, finds drive A: by
# the rule both programs share: the one stick at /media/candidate/EXAMDISK, none while
# two are labelled EXAMDISK or mounted, the second alone at EXAMDISK1 once the first is
# unmounted.
# Ends with "automount-vm: PASS" or "automount-vm: FAIL ...", then powers off.
vm_tag=automount-vm
. /vm_guest.sh
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# util-linux's mount and umount, not busybox's applets.
rm -f /bin/mount /bin/umount

as_candidate() { su -s /usr/bin/bash candidate -c "$*"; }
run() { # NAME EXPECTED-EXIT COMMAND...: its output in /tmp/NAME.out, echoed with the name
  name=$1 want=$2
  shift 2
  "$@" >/tmp/"$name".out 2>&1
  got=$?
  sed "s/^/[$name] /" /tmp/"$name".out
  [ "$got" = "$want" ] || fail "$name: exit status $got, expected $want"
}
has() { # NAME EXTENDED-REGEX: a line matches
  grep -Eq -- "$2" /tmp/"$1".out || fail "$1: no line matches /$2/"
}
disk_of_size() { # SECTORS: the disk of that size
  for size_file in /sys/block/*/size; do
    [ "$(cat "$size_file")" = "$1" ] && basename "$(dirname "$size_file")" && return 0
  done
  return 1
}
# Polls COMMAND every 0.1 s for up to SECONDS.
wait_until() { # SECONDS COMMAND...
  tries=$(($1 * 10))
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    usleep 100000
  done
}

mkdir -p /run /var /var/lib/udisks2 /media /home/candidate
mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/udev /run/udisks2
ln -sfn /run /var/run

/lib/systemd/systemd-udevd --daemon || fail "systemd-udevd did not start"
udevadm trigger --action=add --type=all
udevadm settle --timeout=60 || fail "udev did not settle"
dbus-daemon --system --fork --nopidfile || fail "the system bus did not start"
/usr/lib/polkit-1/polkitd --no-debug >/tmp/polkitd.log 2>&1 &
# udisksd asks for the polkit authority once, as it starts: started before polkitd is on
# the bus, it refuses every user's mount for good ("polkit authority not available").
polkit_on_bus() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 | grep -q 'boolean true'
}
wait_until 120 polkit_on_bus || fail "polkitd did not come up: $(tail -5 /tmp/polkitd.log)"
/usr/libexec/udisks2/udisksd >/tmp/udisksd.log 2>&1 &
wait_until 120 udisksctl status || fail "udisksd did not come up: $(tail -5 /tmp/udisksd.log)"

first=/dev/$(disk_of_size 131072)1 # 64 MiB, one partition
second=/dev/$(disk_of_size 98304)   # 48 MiB, formatted whole
[ -b "$first" ] && [ -b "$second" ] || fail "the sticks are not there: $first $second"

# The first stick, mounted for the candidate where udisks puts it.
run mount-first 0 as_candidate udisksctl mount --no-user-interaction -b "$first"
has mount-first "at /media/candidate/EXAMDISK\.?$"
run one 0 as_candidate exam-disk status
has one "^drive A: /media/candidate/EXAMDISK$"
has one "^disk: present$"
run check-one 0 exam-disk check --candidate candidate
has check-one "^device: $first, mounted at /media/candidate/EXAMDISK$"
has check-one "^ready for a candidate$"
# The candidate's files go on that stick: a run tag left there is the one cleared.
as_candidate "printf 'Torvane KAM\r\n' >/media/candidate/EXAMDISK/RUN.TAG" || fail "leaving a tag"
run clear 0 as_candidate exam-disk clear-tag
[ -e /media/candidate/EXAMDISK/RUN.TAG ] && fail "the tag is still on the stick"

# The second stick labelled for the exam too (as prepare labels it): two devices with the
# label, of which check checks neither.
label_output=$(fatlabel "$second" EXAMDISK 2>&1) || fail "fatlabel: $label_output"
udevadm trigger --action=change "$second"
udevadm settle --timeout=60 || fail "udev did not settle"
run check-devices 1 exam-disk check --candidate candidate
has check-devices "^problem: 2 sticks labelled EXAMDISK are in sight \(($first, $second|$second, $first)\)"
# udisks mounts it at EXAMDISK1; neither is drive A:.
run mount-second 0 as_candidate udisksctl mount --no-user-interaction -b "$second"
has mount-second "at /media/candidate/EXAMDISK1\.?$"
as_candidate "printf 'Torvane KAM\r\n' >/media/candidate/EXAMDISK1/RUN.TAG" || fail "leaving a tag"
run two 1 as_candidate exam-disk status
has two "^disk: none$"
has two "2 sticks labelled EXAMDISK are in sight \(/media/candidate/EXAMDISK, /media/candidate/EXAMDISK1\)"
run clear-two 1 as_candidate exam-disk clear-tag
[ -e /media/candidate/EXAMDISK1/RUN.TAG ] || fail "clear-tag removed a tag with two sticks in"
run check-two 1 exam-disk check --candidate candidate
has check-two "^problem: 2 sticks labelled EXAMDISK are in sight"

# The first unmounted (udisks removes its folder): the second alone is drive A:.
run unmount-first 0 as_candidate udisksctl unmount --no-user-interaction -b "$first"
[ -e /media/candidate/EXAMDISK ] && fail "udisks left /media/candidate/EXAMDISK behind"
run after 0 as_candidate exam-disk status
has after "^drive A: /media/candidate/EXAMDISK1$"
has after "^run tag: A:.RUN.TAG"
run unmount-second 0 as_candidate udisksctl unmount --no-user-interaction -b "$second"
run none 1 as_candidate exam-disk status
has none "^disk: none$"

vm_finish
