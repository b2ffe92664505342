#!/bin/bash
# exam-login under the window managers of Debian's desktops, on Xvfb of a given size, with
# real keys (xdotool):
#   desktops_test.sh WM WIDTHxHEIGHT EXAM_LOGIN
# WM: openbox, mutter, xfwm4, kwin, metacity, icewm or fluxbox (lib.sh, e2e_start_wm).
# - Both forms ask for a caption and a resizable frame without a window menu, and for
#   close, move and resize only (MWM hints); the window manager allows close, move and
#   resize, and where it takes the actions from the hints, neither minimise nor maximise.
# - Each form and box has its outer frame (the window manager's) centred on the screen
#   within 1 px, the dialog at its first and a later showing; three boxes in a row take
#   the focus by themselves and give it back to the dialog.
# - Alt+F4 closes the dialog (the run tag goes, the program goes on) and the welcome
#   window (the run tag goes, the program ends with 0); on a window manager whose only
#   title-bar button is close, a click on it closes the dialog as Alt+F4 does.
. "$(dirname "$0")/lib.sh"

wm=$1 size=$2 login=$3
[[ -x $login ]] || e2e_fail "no exam-login at $login"
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || e2e_fail "bad screen size $size"
export E2E_SCREEN=$size
e2e_lsan_suppressions
e2e_start_x
e2e_start_wm "$wm"
# Qt's first use of D-Bus would otherwise start a bus of its own that outlives the test.
e2e_start_bus

# Window managers that take a window's actions from its MWM hints; the others keep
# minimise (openbox, KWin) or maximise (openbox, KWin, fluxbox) for every normal window.
case $wm in
  mutter | xfwm4 | metacity | icewm) by_hints=1 ;;
  *) by_hints=0 ;;
esac
# Window managers whose only title-bar button is close (the theme's, at the right end of
# the caption).
case $wm in
  mutter | metacity) close_button=1 ;;
  *) close_button=0 ;;
esac

log="$E2E_TMP/login.err"
fail() { e2e_fail "$wm $size: $*"; }
wait_for() { # SECONDS WHAT COMMAND...
  local seconds=$1 what=$2
  shift 2
  e2e_wait_until "$seconds" "$@" || fail "$what not within $seconds s${E2E_FRAME:+; last outer frame: $E2E_FRAME}"
}

expect_centred() { wait_for 5 "window $1 ($2) centred by its outer frame" e2e_centred "$1"; }

# The window has the keyboard focus and is the window manager's active window.
active() {
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" && $(xdotool getactivewindow 2>/dev/null) == "$1" ]]
}

allowed_actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null; }
allows_close() { [[ $(allowed_actions "$1") == *_NET_WM_ACTION_CLOSE* ]]; }
expect_actions() { # ID NAME: what the window manager allows the form
  local actions action
  wait_for 5 "$2: close allowed ($(allowed_actions "$1"))" allows_close "$1"
  actions=$(allowed_actions "$1")
  for action in CLOSE MOVE RESIZE; do
    [[ $actions == *"_NET_WM_ACTION_$action"* ]] || fail "$2: $action not allowed: $actions"
  done
  if ((by_hints)); then
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
      [[ $actions != *"_NET_WM_ACTION_$action"* ]] || fail "$2: $action allowed: $actions"
    done
  fi
  # flags (functions, decorations), functions close, move, resize, decorations border,
  # resize handles, title: no window menu, no minimise or maximise button.
  local hints
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS)
  [[ $hints == *'= 0x3, 0x26, 0xe, 0x0, 0x0' ]] || fail "$2: MWM hints $hints"
}

boxes_seen=0
# expect_box LINE: the next box is LINE, shows centred and active without being asked,
# goes on Enter and leaves the focus to the dialog.
expect_box() {
  local line='' box
  wait_for 10 "box $((boxes_seen + 1))" eval \
    'line=$(grep -E "^\[(message|error)\] " "$log" | sed -n "$((boxes_seen + 1))p"); [[ -n $line ]]'
  [[ $line == "$1" ]] || fail "box $((boxes_seen + 1)) was '$line', expected '$1'"
  boxes_seen=$((boxes_seen + 1))
  box=$(e2e_wait_window --name '^上机考试$' 10)
  wait_for 10 "box $boxes_seen active by itself (focus $(xdotool getwindowfocus 2>&1))" active "$box"
  expect_centred "$box" "box $boxes_seen"
  xdotool key --clearmodifiers Return
  e2e_wait_gone "$box"
  wait_for 10 "the focus back on the dialog after box $boxes_seen" active "$DIALOG"
}

open_dialog() {
  e2e_focus "$WELCOME"
  xdotool key --clearmodifiers Return
  DIALOG=$(e2e_wait_window --name '^考生登录$' 10)
  wait_for 10 "the dialog active by itself" active "$DIALOG"
}

client_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# Clicks the close button of a window whose only title-bar button is close (centred in the
# caption's height, 19 px from the frame's right edge) until the window has gone: mutter
# may take the first click after the pointer came as the pointer's arrival only. Above
# the welcome window, a click that comes after the dialog went hits nothing.
click_close_button() {
  local fx fy fw fh l r t b clicks=0
  e2e_outer_frame "$1" >/dev/null || fail "no frame for the close button"
  read -r fx fy fw fh <<<"$E2E_FRAME"
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //; s/,//gp')
  xdotool mousemove --sync $((fx + fw - 19)) $((fy + t / 2))
  _click_until_gone() {
    e2e_shown "$1" || return 0
    if ((clicks++ % 10 == 0)); then xdotool click 1; fi
    return 1
  }
  wait_for 10 "the dialog closing by its close button" _click_until_gone "$1"
}

drive=$(e2e_make_drive)
EXAM_LOGIN_DRIVE_A=$drive EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "$login" >/dev/null 2>"$log"
pid=$E2E_PID
WELCOME=$(e2e_wait_window --name '^等级考试$' 15)
wait_for 10 "the welcome window active by itself" active "$WELCOME"
[[ $(client_size "$WELCOME") == 562x329 ]] || fail "welcome window's client area $(client_size "$WELCOME")"
expect_centred "$WELCOME" "welcome window"
expect_actions "$WELCOME" "welcome window"
[[ -e $drive/RUN.TAG ]] || fail "no run tag"

open_dialog
[[ $(client_size "$DIALOG") == 548x423 ]] || fail "dialog's client area $(client_size "$DIALOG")"
expect_centred "$DIALOG" "dialog"
expect_actions "$DIALOG" "dialog"
# Enter in the empty first field: a box, three times.
for _ in 1 2 3; do
  xdotool key --clearmodifiers Return
  expect_box '[message] 准考证位数不对！重新输入！'
done
xdotool key --clearmodifiers alt+F4
e2e_wait_gone "$DIALOG"
[[ ! -e $drive/RUN.TAG ]] || fail "the run tag is still there after the dialog closed"
_e2e_alive "$pid" || fail "exam-login ended with the dialog"

# Shown again: centred again, closed again, by its close button where that is all there is.
open_dialog
expect_centred "$DIALOG" "dialog shown again"
if ((close_button)); then
  click_close_button "$DIALOG"
else
  xdotool key --clearmodifiers alt+F4
  e2e_wait_gone "$DIALOG"
fi
_e2e_alive "$pid" || fail "exam-login ended with the dialog"
e2e_focus "$WELCOME"
xdotool key --clearmodifiers alt+F4
e2e_wait_exit "$pid" 15 0

# Alt+F4 on the welcome window at once: the run tag goes with it.
EXAM_LOGIN_DRIVE_A=$drive e2e_bg "$login"
pid=$E2E_PID
WELCOME=$(e2e_wait_window --name '^等级考试$' 15)
[[ -e $drive/RUN.TAG ]] || fail "no run tag at the second start"
e2e_focus "$WELCOME"
xdotool key --clearmodifiers alt+F4
e2e_wait_exit "$pid" 15 0
[[ ! -e $drive/RUN.TAG ]] || fail "the run tag is still there after the welcome window closed"
echo "PASS: $wm $size"
