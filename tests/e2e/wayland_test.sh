#!/bin/bash
# exam-login on a Wayland session: weston (headless) with XWayland, with the Wayland
# platform plugin of Qt installed, as on a GNOME or KDE desktop.
#   wayland_test.sh CASE EXAM_LOGIN FAKE_COMPANION
# CASE:
#   xwayland      the welcome window is an X11 window on XWayland, class exam-login,
#                 asking for the centred position (weston's shell then places X11
#                 windows as it likes; GNOME's and KDE's honour the request)
#   companion     a companion on XWayland gets the hand-off
#   native        QT_QPA_PLATFORM=wayland, set by the user, is kept: Qt's Wayland
#                 plugin, no X11 window, and the program runs (its run tag is placed)
#   no_xwayland   a Wayland session without XWayland: no X display, so it says so and
#                 ends with exit code 1, the disk as it was
. "$(dirname "$0")/lib.sh"

case=$1 login=$2 fake=$3
[[ -x $login ]] || e2e_fail "no exam-login at $login"
e2e_lsan_suppressions
unset QT_QPA_PLATFORM
if [[ $case == no_xwayland ]]; then
  e2e_start_weston --no-xwayland
else
  e2e_start_weston
fi
drive=$(e2e_make_drive)
tag="$drive/RUN.TAG"
snapshot() { (cd "$1" && find . -printf '%p %s %m %T@\n' | sort); }

start_login() {
  EXAM_LOGIN_DRIVE_A=$drive e2e_bg "$login" >"$E2E_TMP/login.out" 2>"$E2E_TMP/login.err"
  LOGIN_PID=$E2E_PID
}

# platform_plugin PID: which of Qt's platform plugins the process has loaded.
platform_plugin() {
  local maps
  maps=$(cat "/proc/$1/maps")
  if grep -q '/platforms/libqxcb\.so' <<<"$maps"; then echo xcb; fi
  if grep -q '/platforms/libqwayland' <<<"$maps"; then echo wayland; fi
}

# stop_login: the program, killed (nothing of the candidate's is lost: no record was
# begun), has ended.
stop_login() {
  kill "$LOGIN_PID"
  e2e_wait_exit "$LOGIN_PID" 10
}

case $case in
xwayland)
  start_login
  id=$(e2e_wait_window --class '^exam-login$' 20)
  [[ "$(xprop -id "$id" WM_CLASS)" == *'"exam-login", "exam-login"' ]] ||
    e2e_fail "class: $(xprop -id "$id" WM_CLASS)"
  [[ $(platform_plugin "$LOGIN_PID") == xcb ]] ||
    e2e_fail "platform plugins loaded: $(platform_plugin "$LOGIN_PID")"
  # Weston's X11 window manager gives no frame extents: the outer frame with the classic
  # frame (client area 562 x 329, 4 px frame, 19 px caption) centred on the screen, asked
  # for in WM_NORMAL_HINTS as the client area's position.
  read -r width height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  hints=$(xprop -id "$id" WM_NORMAL_HINTS)
  x=$(((width - 570) / 2 + 4)) y=$(((height - 356) / 2 + 23))
  grep -q "specified location: $x, $y\$" <<<"$hints" || e2e_fail "asks for no centred position ($x, $y): $hints"
  grep -q 'window gravity: Static' <<<"$hints" || e2e_fail "gravity: $hints"
  grep -q 'specified size: 562 by 329' <<<"$hints" || e2e_fail "size: $hints"
  [[ -f $tag ]] || e2e_fail "no run tag while the window is up"
  stop_login
  [[ -s $E2E_TMP/login.err ]] && e2e_fail "stderr: $(cat "$E2E_TMP/login.err")"
  ;;

companion)
  e2e_bg "$fake" --managed --class 'KAM Torvane' >"$E2E_TMP/fake.out"
  fake_pid=$E2E_PID
  _e2e_poll 10 "grep -q '^ready' '$E2E_TMP/fake.out'" || e2e_fail "fake companion not ready"
  grep -q '^ready 0x[0-9a-f]* framed' "$E2E_TMP/fake.out" ||
    e2e_fail "the companion is not framed by weston's X11 window manager: $(cat "$E2E_TMP/fake.out")"
  before=$(snapshot "$drive")
  start_login
  e2e_wait_exit "$LOGIN_PID" 20 0
  e2e_wait_exit "$fake_pid" 10 0
  grep -qx 'message POSTED_MESSAGE 0x1400 0 0' "$E2E_TMP/fake.out" ||
    e2e_fail "companion got: $(grep -v '^ready' "$E2E_TMP/fake.out")"
  [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "drive changed: $(ls -lA "$drive")"
  ;;

native)
  QT_QPA_PLATFORM=wayland start_login
  _e2e_poll 20 "[[ -f '$tag' ]] || ! _e2e_alive $LOGIN_PID" || e2e_fail "no run tag"
  _e2e_alive "$LOGIN_PID" || e2e_fail "exam-login ended: $(cat "$E2E_TMP/login.err")"
  [[ $(platform_plugin "$LOGIN_PID") == wayland ]] ||
    e2e_fail "platform plugins loaded: $(platform_plugin "$LOGIN_PID")"
  e2e_no_window --class '^exam-login$'
  stop_login
  ;;

no_xwayland)
  before=$(snapshot "$drive")
  for platform in "" wayland; do
    rc=0
    env ${platform:+QT_QPA_PLATFORM=$platform} EXAM_LOGIN_DRIVE_A="$drive" timeout 20 "$login" \
      >"$E2E_TMP/login.out" 2>"$E2E_TMP/login.err" || rc=$?
    ((rc == 1)) || e2e_fail "platform '$platform': exit code $rc: $(cat "$E2E_TMP/login.err")"
    [[ "$(cat "$E2E_TMP/login.err")" == 'exam-login: cannot open display (DISPLAY is not set)' ]] ||
      e2e_fail "platform '$platform': stderr: $(cat "$E2E_TMP/login.err")"
    [[ "$(snapshot "$drive")" == "$before" ]] || e2e_fail "drive changed: $(ls -lA "$drive")"
  done
  ;;

*) e2e_fail "unknown case $case" ;;
esac
echo "ok $case"
