#!/bin/bash
# Drive A: with no set-up: the stick that the desktop's automounter mounted for the user at
# /media/USER/EXAMDISK (tmpfs mounts here), with the programs run as a test account of
# their own. Needs root: it makes the account, the mounts and the folder under /media, and
# removes them again, also on failure.
#   automount_test.sh CASE PROGRAM
# CASE, with exam-login as PROGRAM: login_one_stick (the run tag goes on the stick),
# login_two_sticks (no disk: nothing shown, nothing written anywhere); with exam-disk:
# disk_one_stick (status, clear-tag, and check run through sudo), disk_two_sticks (status and check name both, clear-tag touches neither),
# disk_bound_folder (a folder of a file system mounted as the stick: no disk, and why).
. "$(dirname "$0")/lib.sh"

case=$1 program=$2
[[ -x $program ]] || e2e_fail "no program at $program"
login=$program exam_disk=$program
(($(id -u) == 0)) || e2e_fail "needs root: a test account, mounts under /media"
e2e_lsan_suppressions

# Drive A:'s first place must be empty here, or the programs would rightly take it.
mountpoint -q /media/floppy0 2>/dev/null &&
  e2e_fail "/media/floppy0 is mounted on this host; the test needs it free"

# The account: its name, not $USER, decides the automounter's folder.
user=exam-stick-user
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
    e2e_fail "cannot make the account $user"
  e2e_defer "userdel '$user'"
fi
uid=$(id -u "$user") gid=$(id -g "$user")
media=/media/$user
[[ -e $media ]] && e2e_fail "$media exists already (left by another run?)"
[[ -d /media ]] || { mkdir /media && e2e_defer "rmdir /media"; }
mkdir "$media"
e2e_defer "rmdir '$media'"

# stick NAME: a file system mounted at $media/NAME as udisks mounts one for the user.
sticks=()
stick() {
  mkdir "$media/$1"
  e2e_defer "rmdir '$media/$1'"
  mount -t tmpfs -o "size=1m,mode=0755,uid=$uid,gid=$gid" tmpfs "$media/$1" ||
    e2e_fail "cannot mount tmpfs on $media/$1"
  e2e_defer "umount -l '$media/$1'"
  sticks+=("$media/$1")
}

# Everything under /media, to see that nothing was written where it should not be.
snapshot() {
  local list=(\( -type f -printf '%p %s %m\n' \) -o -printf '%p %y %m\n')
  { find /media -xdev "${list[@]}" && find "${sticks[@]}" "${list[@]}"; } | sort
}

# "${as_user[@]}" COMMAND...: runs it as the test account, with the environment a session
# of its own would have (no drive named; $USER someone else's, which must not count).
as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --
  env -u EXAM_LOGIN_DRIVE_A -u DBUS_SESSION_BUS_ADDRESS USER=root HOME=/nonexistent)

if [[ $case == login_* ]]; then
  e2e_start_x
  e2e_start_wm
fi
welcome='^等级考试$'

# disk NAME EXPECTED-EXIT [setpriv ...] exam-disk ARGS...: runs it, its output in
# $E2E_TMP/NAME.out and .err.
disk() {
  local name=$1 expected=$2 rc=0
  shift 2
  "$@" >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err" || rc=$?
  ((rc == expected)) ||
    e2e_fail "$name: exit $rc, expected $expected: $(cat "$E2E_TMP/$name.out" "$E2E_TMP/$name.err")"
}
# has NAME out|err LINE: that exact line is in the output.
has() {
  grep -qxF -- "$3" "$E2E_TMP/$1.$2" || e2e_fail "$1: no line '$3' in: $(cat "$E2E_TMP/$1.$2")"
}
tag_on() { printf 'Torvane KAM\r\n' >"$1/RUN.TAG" && chown "$uid:$gid" "$1/RUN.TAG"; }
several="2 sticks labelled EXAMDISK are in sight ($media/EXAMDISK, $media/EXAMDISK1): exam-login takes none of them; leave one in and check again"

case $case in
login_one_stick)
  stick EXAMDISK
  before=$(snapshot)
  EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "${as_user[@]}" "$login" >"$E2E_TMP/login.out" 2>&1
  pid=$E2E_PID
  id=$(e2e_wait_window --name "$welcome" 20)
  tag=$media/EXAMDISK/RUN.TAG
  [[ "$(cat "$tag")" == $'Torvane KAM\r' ]] || e2e_fail "tag: $(od -c "$tag" 2>&1)"
  [[ $(stat -c %u "$tag") == "$uid" ]] || e2e_fail "tag owned by $(stat -c %U "$tag")"
  after=$(snapshot)
  diff <(echo "$before") <(echo "$after" | grep -v "^$tag ") >&2 ||
    e2e_fail "more than the run tag changed under /media"
  e2e_focus "$id"
  xdotool key --clearmodifiers alt+F4
  e2e_wait_exit "$pid" 20 0
  [[ -e $tag ]] && e2e_fail "run tag left behind: $(ls -l "$tag")"
  ;;

login_two_sticks)
  stick EXAMDISK
  stick EXAMDISK1
  before=$(snapshot)
  e2e_watch_maps
  EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "${as_user[@]}" "$login" >"$E2E_TMP/login.out" 2>&1
  e2e_wait_exit "$E2E_PID" 20 0
  (($(e2e_maps_count) == 0)) || e2e_fail "a window was shown"
  [[ -s $E2E_TMP/login.out ]] && e2e_fail "exam-login said: $(head -5 "$E2E_TMP/login.out")"
  [[ "$(snapshot)" == "$before" ]] || e2e_fail "something was written under /media"
  ;;

disk_one_stick)
  stick EXAMDISK
  tag_on "$media/EXAMDISK"
  disk status 0 "${as_user[@]}" "$exam_disk" status
  has status out "drive A: $media/EXAMDISK"
  has status out "disk: present"
  disk clear-tag 0 "${as_user[@]}" "$exam_disk" clear-tag
  [[ -e $media/EXAMDISK/RUN.TAG ]] && e2e_fail "the stick's run tag is still there"
  # Root through sudo, with no candidate named, checks the stick of the user who ran sudo
  # (not FAT here, so not ready); without sudo, no one's.
  disk sudo-check 1 env SUDO_UID="$uid" "$exam_disk" check
  has sudo-check out "drive A: $media/EXAMDISK"
  disk root-check 1 env -u SUDO_UID "$exam_disk" check
  grep -qF "$media" "$E2E_TMP/root-check.out" &&
    e2e_fail "root's check took the stick of nobody named: $(cat "$E2E_TMP/root-check.out")"
  ;;

disk_two_sticks)
  stick EXAMDISK
  stick EXAMDISK1
  tag_on "$media/EXAMDISK"
  tag_on "$media/EXAMDISK1"
  disk status 1 "${as_user[@]}" "$exam_disk" status
  has status out "drive A: $media"
  has status out "disk: none"
  has status err "exam-disk: $several"
  # Root checks the candidate's sticks; neither is looked at.
  disk check 1 "$exam_disk" check --candidate "$user"
  has check out "problem: $several"
  has check out "  mend: exam-disk check"
  grep -q '^device:' "$E2E_TMP/check.out" && e2e_fail "check looked at a stick: $(cat "$E2E_TMP/check.out")"
  disk clear-tag 1 "${as_user[@]}" "$exam_disk" clear-tag
  has clear-tag err "exam-disk: $several"
  [[ -e $media/EXAMDISK/RUN.TAG && -e $media/EXAMDISK1/RUN.TAG ]] || e2e_fail "a run tag was removed"
  ;;

disk_bound_folder)
  # The stick's file system elsewhere, and only its folder SUB where the stick would be.
  fs=$E2E_TMP/stickfs
  mkdir "$fs"
  mount -t tmpfs -o "size=1m,mode=0755,uid=$uid,gid=$gid" tmpfs "$fs" || e2e_fail "cannot mount tmpfs"
  e2e_defer "umount -l '$fs'"
  mkdir "$fs/SUB"
  mkdir "$media/EXAMDISK"
  e2e_defer "rmdir '$media/EXAMDISK'"
  mount --bind "$fs/SUB" "$media/EXAMDISK" || e2e_fail "cannot bind $fs/SUB"
  e2e_defer "umount -l '$media/EXAMDISK'"
  why="drive A: shows the folder /SUB of its file system, not the file system's root: exam-login takes no such disk"
  disk status 1 "${as_user[@]}" "$exam_disk" status
  has status out "disk: none"
  has status err "exam-disk: $media/EXAMDISK: $why"
  disk check 1 "$exam_disk" check --candidate "$user"
  has check out "drive A: $media/EXAMDISK"
  has check out "problem: $why"
  has check out "  mend: umount $media/EXAMDISK"
  [[ -z $(ls -A "$fs/SUB") ]] || e2e_fail "written into the folder: $(ls -A "$fs/SUB")"
  ;;

*)
  e2e_fail "unknown case $case"
  ;;
esac
echo "PASS $case"
