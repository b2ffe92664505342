# The safety boot of the staff tools' VM, sourced by staff-init.sh (exam_boot=safety):
# prepare erases only the stick it holds and showed. The host drives it (see
# prepare-safety.sh) and compares every disk but the one prepared with its copy afterwards.
#   loop       a stick whose file system is mounted through a loop device over it
#   namespace  a stick mounted only in another mount namespace
#   held       a stick held while the question waits: a mount tried meanwhile fails; after
#              "yes" it is prepared
#   swapped    a stick the host pulls while the question waits, plugging a disk that is
#              not removable in its place; after "yes" nothing is erased
# Uses staff-init.sh's run, has, lacks, answer, disk_of_size and wait_for_disks.

wait_for_text() {  # FILE TEXT: until FILE holds TEXT (a question ends no line)
  for _ in $(seq 600); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    usleep 100000
  done
  fail "$1 never held \"$2\""
  return 1
}

# Starts exam-disk prepare DEVICE in the background with its answer to come on fd 5 and
# its output in /tmp/NAME.out; waits until it asks.
start_asking() {  # NAME DEVICE
  rm -f "/tmp/$1.in" "/tmp/$1.out"
  mkfifo "/tmp/$1.in"
  exam-disk prepare "$2" <"/tmp/$1.in" >"/tmp/$1.out" 2>&1 &
  asking=$!
  exec 5>"/tmp/$1.in"
  wait_for_text "/tmp/$1.out" "Type yes"
}
answer_and_wait() {  # NAME ANSWER EXPECTED-EXIT
  echo "$2" >&5
  exec 5>&-
  wait "$asking"
  got=$?
  sed "s/^/[$1] /" "/tmp/$1.out"
  [ "$got" = "$3" ] || fail "$1: exit status $got, expected $3"
}

safety_loop() {  # STICK
  losetup /dev/loop0 "/dev/$1" || { fail "losetup over $1"; return; }
  mount -o ro /dev/loop0 /mnt/loop || fail "mount of /dev/loop0"
  run loop 1 exam-disk prepare --yes "/dev/$1"
  has loop "refused: it is mounted \(/mnt/loop through /dev/loop0\)"
  has loop "refused: it is in use through the loop device /dev/loop0"
  lacks loop "^made "
  umount /mnt/loop
  losetup -d /dev/loop0
}

safety_namespace() {  # STICK
  rm -f /tmp/ns.ready /tmp/ns.hold
  mkfifo /tmp/ns.hold
  # The other namespace lives as long as its one process, which waits on a FIFO until the
  # test lets it go.
  unshare -m sh -c "mount -o ro /dev/$1 /mnt/ns && touch /tmp/ns.ready && exec cat /tmp/ns.hold" &
  ns_pid=$!
  for _ in $(seq 100); do
    [ -e /tmp/ns.ready ] && break
    usleep 100000
  done
  [ -e /tmp/ns.ready ] || { fail "no mount in another namespace"; return; }
  ! grep -q " /mnt/ns " /proc/self/mountinfo || fail "the other namespace's mount is in this one"
  answer yes
  run namespace 1 exam-disk prepare "/dev/$1"
  answer ""
  has namespace "refused: it is mounted \(/mnt/ns in the mount namespace of process [0-9]+ \(cat\)\)"
  lacks namespace "Type yes"
  lacks namespace "^made "
  echo done >/tmp/ns.hold
  wait "$ns_pid"
}

safety_held() {  # STICK
  start_asking held "/dev/$1" || return
  if mount -o ro "/dev/$1" /mnt/late 2>/dev/null; then
    fail "held: a mount was made while the question waited"
    umount /mnt/late
  fi
  answer_and_wait held yes 0
  has held "^made a FAT file system labelled EXAMDISK on /dev/$1$"
  has held "the stick is an exam disk"
}

safety_swapped() {  # STICK
  start_asking swapped "/dev/$1" || return
  host_say "asking: $1"
  while [ -e "/sys/block/$1" ]; do usleep 100000; done
  host_say "gone: $1"
  host_hear
  [ "$heard" = plugged ] || fail "swapped: the host said \"$heard\""
  wait_for_disks 90112 || return
  other=$(disk_of_size 90112)
  echo "staff-vm: swapped: the stick was $1, the disk in its place is $other" \
    "(removable $(cat "/sys/block/$other/removable"))"
  [ "$(cat "/sys/block/$other/removable")" = 0 ] || fail "swapped: $other is removable"
  answer_and_wait swapped yes 1
  has swapped "refused: it changed while the question waited"
  lacks swapped "^made "
}

safety_boot() {
  vm_host_open || return
  host_say ready
  wait_for_disks 147456 180224 139264 212992 || return
  mkdir -p /mnt/loop /mnt/ns /mnt/late
  safety_loop "$(disk_of_size 147456)"
  safety_namespace "$(disk_of_size 180224)"
  safety_held "$(disk_of_size 139264)"
  safety_swapped "$(disk_of_size 212992)"
  host_say done
}
