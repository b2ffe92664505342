#!/bin/bash
# exam-login's start-up paths as a process on Xvfb with openbox, on real drive folders.
#   startup_test.sh CASE EXAM_LOGIN FAKE_COMPANION WINDOW_CLUTTER EXPECTED_RECORD
# CASE: companion, companion_nodisk, crowded, title_only, nodisk, tag, record, normal,
# readonly, login_key, nodisplay, display_KIND_MODE (a fake display of
# tests/e2e/fake_display.py), dns_silent (needs root, as readonly does); with the suffix _nowm the case runs without a window
# manager.
. "$(dirname "$0")/lib.sh"

case=$1 login=$2 fake=$3 clutter=${4:-} expected_record=${5:-}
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

crowded)
  # The companion at the bottom of the stacking order, below windows that make the
  # lookup's reads large: a 256 MiB WM_CLASS, a chain of 10000 windows and 5000
  # top-level windows. The limits below leave room for a loaded machine and the
  # sanitizers, well short of what the unbounded lookup took (docs/performance.md) and of
  # the display's 5 s limit.
  e2e_bg "$fake" --managed --class 'KAM Torvane' --timeout 60 >"$E2E_TMP/fake.out"
  fake_pid=$E2E_PID
  _e2e_poll 10 "grep -q '^ready' '$E2E_TMP/fake.out'" || e2e_fail "fake companion not ready"
  e2e_bg "$clutter" --class-mib 256 --chain 10000 --tops 5000 >"$E2E_TMP/clutter.out"
  _e2e_poll 60 "grep -q '^ready' '$E2E_TMP/clutter.out'" || e2e_fail "window clutter not ready"
  before=$(snapshot "$drive")
  rc=0
  EXAM_LOGIN_DRIVE_A=$drive /usr/bin/time -f '%e %M' -o "$E2E_TMP/time.out" \
    timeout 20 "$login" >"$E2E_TMP/login.out" 2>&1 || rc=$?
  ((rc != 124)) || e2e_fail "the hand-off did not end within 20 s"
  ((rc == 0)) || e2e_fail "exit code $rc: $(cat "$E2E_TMP/login.out")"
  read -r seconds kib <"$E2E_TMP/time.out"
  echo "hand-off in $seconds s, $kib KiB resident at most"
  e2e_wait_exit "$fake_pid" 10 0
  grep -qx 'message POSTED_MESSAGE 0x1400 0 0' "$E2E_TMP/fake.out" ||
    e2e_fail "companion got: $(grep -v '^ready' "$E2E_TMP/fake.out")"
  awk -v s="$seconds" 'BEGIN { exit !(s < 2) }' || e2e_fail "the hand-off took $seconds s (limit 2 s)"
  ((kib < 150 * 1024)) || e2e_fail "exam-login held $kib KiB (limit 150 MiB): the long class was read"
  [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "drive changed: $(ls -lA "$drive")"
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
  [[ -x $expected_record ]] || e2e_fail "no expected_record at $expected_record"
  "$expected_record" 0123456789 LI VB1 >"$drive/Source/test20.nam" || e2e_fail "no record made"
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

display_*)
  # A display that takes the connection and never answers, closes it at once, never
  # takes it, or answers the set-up and then nothing: one line on stderr naming it and
  # exit code 1, by the display's 5 s limit (at once when it closes), the disk as it was.
  read -r kind mode <<<"$(tr _ ' ' <<<"${case#display_}")"
  e2e_bg python3 "$(dirname "$0")/fake_display.py" "$kind" "$mode" >"$E2E_TMP/display.out"
  _e2e_poll 10 "grep -q '^ready' '$E2E_TMP/display.out'" || e2e_fail "fake display not ready"
  number=$(awk '/^ready/ { print $2 }' "$E2E_TMP/display.out")
  [[ $kind == tcp ]] && display="127.0.0.1:$number" || display=":$number"
  before=$(snapshot "$drive")
  rc=0
  start=$(date +%s%N)
  DISPLAY=$display EXAM_LOGIN_DRIVE_A=$drive timeout 30 "$login" >"$E2E_TMP/login.out" \
    2>"$E2E_TMP/login.err" || rc=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  echo "$display ($kind, $mode): exit $rc after $elapsed ms"
  ((rc == 1)) || e2e_fail "exit code $rc: $(cat "$E2E_TMP/login.err")"
  [[ "$(cat "$E2E_TMP/login.err")" == "exam-login: cannot open display \"$display\"" ]] ||
    e2e_fail "stderr: $(cat "$E2E_TMP/login.err")"
  [[ -s $E2E_TMP/login.out ]] && e2e_fail "stdout: $(cat "$E2E_TMP/login.out")"
  [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "drive changed: $(ls -lA "$drive")"
  case $mode in
  close) ((elapsed < 2000)) || e2e_fail "took $elapsed ms for a display that closes at once" ;;
  *)
    # It waited for this display, and no longer than its limit.
    ((elapsed >= 4500 && elapsed < 9000)) || e2e_fail "took $elapsed ms, not about 5 s"
    ;;
  esac
  case $mode in
  silent | close) grep -q '^accepted' "$E2E_TMP/display.out" || e2e_fail "never connected" ;;
  stall) grep -q '^request' "$E2E_TMP/display.out" || e2e_fail "sent nothing after the set-up" ;;
  esac
  ;;

dns_silent)
  # DISPLAY names a host whose name server never answers: in a private network and
  # mount namespace, resolv.conf names a server on 127.0.0.1 that reads and never
  # answers. Given up by the display's 5 s limit; the resolver alone retries for 10 s.
  echo "nameserver 127.0.0.1" >"$E2E_TMP/resolv.conf"
  silent_dns='import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("ready", flush=True)
while True:
    s.recv(512)'
  display=exam-room.invalid:0
  before=$(snapshot "$drive")
  rc=0
  start=$(date +%s%N)
  unshare --mount --net bash -c 'set -e
    ip link set lo up
    mount --bind "$1" /etc/resolv.conf
    exec 3< <(exec python3 -c "$2")
    # The silent server goes with this shell, whatever ends it.
    trap "kill $! 2>/dev/null" EXIT
    read -r ready <&3
    [[ $ready == ready ]]
    DISPLAY=$3 EXAM_LOGIN_DRIVE_A=$4 timeout 30 "$5"' \
    _ "$E2E_TMP/resolv.conf" "$silent_dns" "$display" "$drive" "$login" \
    >"$E2E_TMP/login.out" 2>"$E2E_TMP/login.err" || rc=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  echo "$display: exit $rc after $elapsed ms"
  ((rc == 1)) || e2e_fail "exit code $rc: $(cat "$E2E_TMP/login.err")"
  [[ "$(cat "$E2E_TMP/login.err")" == "exam-login: cannot open display \"$display\"" ]] ||
    e2e_fail "stderr: $(cat "$E2E_TMP/login.err")"
  ((elapsed >= 4500 && elapsed < 9000)) || e2e_fail "took $elapsed ms, not about 5 s"
  [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "drive changed: $(ls -lA "$drive")"
  ;;

*) e2e_fail "unknown case $case" ;;
esac
echo "ok $case"
