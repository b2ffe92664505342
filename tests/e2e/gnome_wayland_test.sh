#!/bin/bash
# exam-login on a GNOME Wayland session: mutter as a headless Wayland compositor with
# XWayland, the program on XWayland (Qt's xcb platform). Alt+F4 is pressed through
# mutter's own input, where its binding lives; other keys go to XWayland (xdotool).
#   gnome_wayland_test.sh EXAM_LOGIN
# Both forms and a box have their outer frames (mutter's) centred on the screen within
# 1 px, the dialog also at a later showing; Alt+F4 closes the dialog (the run tag goes,
# the program goes on) and the welcome window (the program ends with 0).
. "$(dirname "$0")/lib.sh"

login=$1
[[ -x $login ]] || e2e_fail "no exam-login at $login"
/usr/bin/python3 -c 'import dbus' 2>/dev/null || e2e_fail "python3-dbus is not installed"
e2e_lsan_suppressions
e2e_start_gnome_wayland

fail() { e2e_fail "GNOME Wayland: $*"; }
focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
expect() { # SECONDS WHAT COMMAND...
  local seconds=$1 what=$2
  shift 2
  e2e_wait_until "$seconds" "$@" || fail "$what not within $seconds s"
}

drive=$(e2e_make_drive)
EXAM_LOGIN_DRIVE_A=$drive EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "$login" 2>"$E2E_TMP/login.err"
pid=$E2E_PID
welcome=$(e2e_wait_window --name '^等级考试$' 20)
expect 5 "the welcome window centred" e2e_centred "$welcome"
expect 10 "the welcome window focused" focused "$welcome"
xdotool key --clearmodifiers Return
dialog=$(e2e_wait_window --name '^考生登录$' 10)
expect 5 "the dialog centred" e2e_centred "$dialog"
expect 10 "the dialog focused" focused "$dialog"
xdotool key --clearmodifiers Return # the empty first field: a box
box=$(e2e_wait_window --name '^上机考试$' 10)
expect 5 "the box centred" e2e_centred "$box"
expect 10 "the box focused" focused "$box"
xdotool key --clearmodifiers Return
e2e_wait_gone "$box"
expect 10 "the dialog focused after the box" focused "$dialog"
e2e_gnome_keys alt+F4
e2e_wait_gone "$dialog"
[[ ! -e $drive/RUN.TAG ]] || fail "the run tag is still there after the dialog closed"
_e2e_alive "$pid" || fail "exam-login ended with the dialog"
expect 10 "the welcome window focused after the dialog" focused "$welcome"
xdotool key --clearmodifiers Return
dialog=$(e2e_wait_window --name '^考生登录$' 10)
expect 5 "the dialog centred at its second showing" e2e_centred "$dialog"
expect 10 "the dialog focused again" focused "$dialog"
e2e_gnome_keys alt+F4
e2e_wait_gone "$dialog"
expect 10 "the welcome window focused after the dialog" focused "$welcome"
e2e_gnome_keys alt+F4
e2e_wait_exit "$pid" 15 0
echo "PASS: GNOME Wayland"
