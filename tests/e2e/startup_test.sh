#!/bin/bash
# exam-login's start-up paths as a process on Xvfb with openbox, on real drive folders.
#   startup_test.sh CASE EXAM_LOGIN FAKE_COMPANION
# CASE: companion, companion_nodisk, title_only, nodisk, tag, record, normal, readonly,
# login_key, nodisplay; with the suffix _nowm the case runs without a window manager.
. "$(dirname "$0")/lib.sh"

case=$1 login=$2 fake=$3
[[ -x $login ]] || e2e_fail "no exam-login at $login"
e2e_lsan_suppressions
e2e_start_x
if [[ $case == *_nowm ]]; then
  case=${case%_nowm}
else
  e2e_start_wm
fi

drive=$(e2e_make_drive)
tag="$drive/RUN.TAG"
welcome='^等级考试$'

# Everything below the drive folder, with sizes and modes, to see that nothing changed.
snapshot() { (cd "$1" && find . -printf '%p %s %m %T@\n' | sort); }

# start_login DRIVE: exam-login in the background on that drive A:; pid in LOGIN_PID.
start_login() {
  EXAM_LOGIN_DRIVE_A=$1 EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "$login" >"$E2E_TMP/login.out" 2>&1
  LOGIN_PID=$E2E_PID
}

finish() {
  e2e_wait_exit "$LOGIN_PID" "${1:-20}" 0
}

expect_no_maps() {
  local maps
  maps=$(e2e_maps_count)
  [[ $maps == 0 ]] || e2e_fail "$case: $maps window(s) mapped: $(grep MapNotify "$E2E_TMP/maps.raw" | tail -3)"
}

close_by_alt_f4() {
  local id=$1
  e2e_focus "$id"
  xdotool key --clearmodifiers alt+F4
}

case $case in
companion | companion_nodisk)
  e2e_bg "$fake" --managed --class 'KAM Torvane' --title 'other title' >"$E2E_TMP/fake.out"
  fake_pid=$E2E_PID
  _e2e_poll 10 "grep -q '^ready' '$E2E_TMP/fake.out'" || e2e_fail "fake companion not ready"
  [[ $case == companion_nodisk ]] && drive="$E2E_TMP/no-disk"
  [[ -d $drive ]] && before=$(snapshot "$drive")
  e2e_watch_maps
  start_login "$drive"
  finish
  e2e_wait_exit "$fake_pid" 10 0
  grep -qx 'message POSTED_MESSAGE 0x1400 0 0' "$E2E_TMP/fake.out" ||
    e2e_fail "companion got: $(grep -v '^ready' "$E2E_TMP/fake.out")"
  expect_no_maps
  if [[ $case == companion_nodisk ]]; then
    [[ -e $drive ]] && e2e_fail "drive folder was created"
  else
    [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "drive changed: $(ls -lA "$drive")"
  fi
  ;;

title_only)
  # A window titled, not classed, "KAM Torvane" is no companion: a normal start.
  e2e_bg "$fake" --managed --class 'Other Program' --title 'KAM Torvane' --timeout 30 \
    >"$E2E_TMP/fake.out"
  _e2e_poll 10 "grep -q '^ready' '$E2E_TMP/fake.out'" || e2e_fail "fake companion not ready"
  start_login "$drive"
  id=$(e2e_wait_window --name "$welcome" 20)
  [[ -f $tag ]] || e2e_fail "no run tag while the window is up"
  close_by_alt_f4 "$id"
  finish
  grep -q '^message' "$E2E_TMP/fake.out" && e2e_fail "the titled window got a message"
  [[ -e $tag ]] && e2e_fail "run tag left behind"
  ;;

nodisk)
  e2e_watch_maps
  start_login "$E2E_TMP/no-disk"
  finish
  expect_no_maps
  [[ -e $E2E_TMP/no-disk ]] && e2e_fail "drive folder was created"
  ;;

tag)
  printf 'left by an earlier run' >"$tag"
  chmod 444 "$tag"
  before=$(snapshot "$drive")
  e2e_watch_maps
  start_login "$drive"
  finish
  expect_no_maps
  [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "drive changed"
  ;;

record)
  mkdir "$drive/Source"
  : >"$drive/Source/test20.nam"
  e2e_watch_maps
  start_login "$drive"
  finish
  (($(e2e_maps_count) > 0)) || e2e_fail "the window was never shown"
  [[ -e $tag ]] && e2e_fail "run tag left behind"
  [[ -f $drive/Source/test20.nam ]] || e2e_fail "record touched"
  ;;

normal)
  start_login "$drive"
  id=$(e2e_wait_window --name "$welcome" 20)
  [[ "$(xprop -id "$id" WM_CLASS)" == *'"exam-login"' ]] || e2e_fail "class: $(xprop -id "$id" WM_CLASS)"
  [[ "$(xprop -id "$id" _NET_WM_ICON_NAME)" == *'"上机考试"' ]] ||
    e2e_fail "task bar name: $(xprop -id "$id" _NET_WM_ICON_NAME)"
  [[ "$(cat "$tag")" == $'Torvane KAM\r' ]] || e2e_fail "tag: $(od -c "$tag")"
  (($(stat -c %s "$tag") == 13)) || e2e_fail "tag size $(stat -c %s "$tag")"
  [[ $(ls -A "$drive") == RUN.TAG ]] || e2e_fail "drive holds: $(ls -A "$drive")"
  read -r width height < <(xdotool getwindowgeometry "$id" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
  [[ "$width $height" == "562 329" ]] || e2e_fail "client area ${width}x$height"
  close_by_alt_f4 "$id"
  finish
  [[ -e $tag ]] && e2e_fail "run tag left behind"
  ;;

login_key)
  # The first focus is on the Login button: Enter opens the login dialog, space again.
  start_login "$drive"
  id=$(e2e_wait_window --name "$welcome" 20)
  for key in Return space; do
    e2e_focus "$id"
    xdotool key --clearmodifiers "$key"
    dialog=$(e2e_wait_window --name '^考生登录$' 10)
    close_by_alt_f4 "$dialog"
    _e2e_poll 10 "! xdotool search --onlyvisible --name '^考生登录\$' >/dev/null 2>&1" ||
      e2e_fail "login dialog still shown after Alt+F4"
  done
  # Closing the dialog removes the run tag; the welcome window stays.
  [[ -e $tag ]] && e2e_fail "run tag left after the dialog closed"
  id=$(e2e_wait_window --name "$welcome" 5)
  close_by_alt_f4 "$id"
  finish
  ;;

readonly)
  mnt="$E2E_TMP/floppy"
  mkdir "$mnt"
  mount -t tmpfs -o size=1m tmpfs "$mnt" || e2e_fail "cannot mount tmpfs on $mnt (root needed)"
  e2e_defer "umount -l '$mnt'"
  mount -o remount,ro "$mnt" || e2e_fail "cannot remount $mnt read-only"
  start_login "$mnt"
  box=$(e2e_wait_window --name '^上机考试$' 20)
  e2e_no_window --name "$welcome"
  # The box's text, as the program echoes it for process tests.
  _e2e_poll 10 "grep -q '^\[error\]' '$E2E_TMP/login.out'" || e2e_fail "no error box echoed"
  [[ "$(grep '^\[error\]' "$E2E_TMP/login.out")" == '[error] I/O error 19.' ]] ||
    e2e_fail "error box: $(grep '^\[error\]' "$E2E_TMP/login.out")"
  e2e_focus "$box"
  xdotool key --clearmodifiers Return
  id=$(e2e_wait_window --name "$welcome" 20)
  [[ -z $(ls -A "$mnt") ]] || e2e_fail "read-only drive holds: $(ls -A "$mnt")"
  close_by_alt_f4 "$id"
  finish
  ;;

nodisplay)
  # No X display to open, none named or one where no server listens: one line on
  # stderr naming the display, exit code 1, the disk as it was.
  free=64999
  while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]]; do free=$((free - 1)); done
  before=$(snapshot "$drive")
  for display in unset ":$free"; do
    if [[ $display == unset ]]; then
      env=(-u DISPLAY)
      expected='exam-login: cannot open display (DISPLAY is not set)'
    else
      env=("DISPLAY=$display")
      expected="exam-login: cannot open display \"$display\""
    fi
    rc=0
    timeout 20 env "${env[@]}" EXAM_LOGIN_DRIVE_A="$drive" "$login" >"$E2E_TMP/login.out" \
      2>"$E2E_TMP/login.err" || rc=$?
    ((rc == 1)) || e2e_fail "$display: exit code $rc: $(cat "$E2E_TMP/login.err")"
    [[ "$(cat "$E2E_TMP/login.err")" == "$expected" ]] ||
      e2e_fail "$display: stderr: $(cat "$E2E_TMP/login.err")"
    [[ -s $E2E_TMP/login.out ]] && e2e_fail "$display: stdout: $(cat "$E2E_TMP/login.out")"
    [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "$display: drive changed: $(ls -lA "$drive")"
  done
  ;;

*) e2e_fail "unknown case $case" ;;
esac
echo "ok $case"
