#!/bin/bash
# Drive A: with no set-up: the stick that the desktop's automounter mounted for the user at
# /media/USER/EXAMDISK (tmpfs mounts here), with the programs run as a test account of
# their own. Needs root: it makes the account, the mounts and the folder under /media, and
# removes them again, also on failure.
#   automount_test.sh CASE EXAM_LOGIN
# CASE: login_one_stick (the run tag goes on the stick), login_two_sticks (no disk:
# nothing shown, nothing written anywhere).
. "$(dirname "$0")/lib.sh"

case=$1 login=$2
[[ -x $login ]] || e2e_fail "no exam-login at $login"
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

e2e_start_x
e2e_start_wm
welcome='^等级考试$'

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

*)
  e2e_fail "unknown case $case"
  ;;
esac
echo "PASS $case"
