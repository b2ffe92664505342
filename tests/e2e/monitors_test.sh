#!/bin/bash
# exam-login on two monitors side by side, 1024x768 at the left and 1920x1080 right of it,
# the one named primary:
#   monitors_test.sh WM PRIMARY EXAM_LOGIN
# WM: openbox or mutter on an Xvfb screen split into two RandR monitors (xrandr
# --setmonitor, as a projector's monitor beside the PC's one; mutter itself reads outputs
# and sees one monitor there), or gnome_wayland: mutter's headless session with two
# virtual monitors laid out through its display configuration, the program on XWayland,
# whose outputs are mutter's monitors and whose primary output is mutter's primary.
# PRIMARY: left or right.
# The welcome window, the login dialog and a message box each show with their outer
# frames centred on the primary monitor, whichever monitor holds (0,0).
. "$(dirname "$0")/lib.sh"

wm=$1 primary=$2 login=$3
[[ -x $login ]] || e2e_fail "no exam-login at $login"
case $primary in
  left) want="0 0 1024 768" left_mark='*' right_mark='' ;;
  right) want="1024 0 1920 1080" left_mark='' right_mark='*' ;;
  *) e2e_fail "PRIMARY is left or right, not $primary" ;;
esac
fail() { e2e_fail "$wm, primary $primary: $*"; }
e2e_lsan_suppressions

case $wm in
  openbox | mutter)
    export E2E_SCREEN=2944x1080
    e2e_start_x
    xrandr --setmonitor "${left_mark}LEFT" 1024/271x768/203+0+0 none
    xrandr --setmonitor "${right_mark}RIGHT" 1920/508x1080/286+1024+0 none
    e2e_start_wm "$wm"
    # Qt's first use of D-Bus would otherwise start a bus of its own that outlives the test.
    e2e_start_bus
    close() { xdotool key --clearmodifiers alt+F4; }
    ;;
  gnome_wayland)
    /usr/bin/python3 -c 'import dbus' 2>/dev/null || e2e_fail "python3-dbus is not installed"
    e2e_start_gnome_wayland 1024x768 1920x1080
    places=("0,0" "1024,0")
    if [[ $primary == left ]]; then places[0]+=,primary; else places[1]+=,primary; fi
    /usr/bin/python3 "$(dirname "$0")/mutter_monitors.py" "${places[@]}" ||
      fail "mutter did not take the monitors' layout"
    close() { e2e_gnome_keys alt+F4; }
    ;;
  *) e2e_fail "WM is openbox, mutter or gnome_wayland, not $wm" ;;
esac
e2e_wait_until 10 eval '[[ $(e2e_primary_monitor 2>/dev/null) == "$want" ]]' ||
  fail "the primary monitor is not $want: $(xrandr --listmonitors 2>&1)"

on_primary() { e2e_centred "$1" $want; }
expect_centred() {
  e2e_wait_until 5 on_primary "$1" ||
    fail "$2 not centred on the primary monitor ($want) by its outer frame: ${E2E_FRAME:-unframed}"
}
focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
expect_focus() { e2e_wait_until 10 focused "$1" || fail "$2 did not get the focus"; }

log="$E2E_TMP/login.err"
drive=$(e2e_make_drive)
EXAM_LOGIN_DRIVE_A=$drive EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "$login" 2>"$log"
pid=$E2E_PID
welcome=$(e2e_wait_window --name '^等级考试$' 20)
expect_centred "$welcome" "the welcome window"
expect_focus "$welcome" "the welcome window"
xdotool key --clearmodifiers Return
dialog=$(e2e_wait_window --name '^考生登录$' 10)
expect_centred "$dialog" "the login dialog"
expect_focus "$dialog" "the login dialog"
xdotool key --clearmodifiers Return # the empty first field: a box
box=$(e2e_wait_window --name '^上机考试$' 10)
grep -qx '\[message\] 准考证位数不对！重新输入！' "$log" || fail "the box is not the message: $(cat "$log")"
expect_centred "$box" "the message box"
expect_focus "$box" "the message box"
xdotool key --clearmodifiers Return
e2e_wait_gone "$box"
expect_focus "$dialog" "the login dialog after the box"
close
e2e_wait_gone "$dialog"
expect_focus "$welcome" "the welcome window after the dialog"
close
e2e_wait_exit "$pid" 15 0
echo "PASS: $wm, primary $primary"
