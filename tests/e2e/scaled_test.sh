#!/bin/bash
# exam-login on a desktop that leaves Qt scaling settings in the environment, on Xvfb
# (1024 x 768) with openbox:
#   scaled_test.sh CASE EXAM_LOGIN
# CASE: scale_factor (QT_SCALE_FACTOR=2), screen_scale_factors (QT_SCREEN_SCALE_FACTORS=2,
# what KDE Plasma sets for a 200 % screen), auto_screen_scale_factor
# (QT_AUTO_SCREEN_SCALE_FACTOR=1), highdpi_scaling (QT_ENABLE_HIGHDPI_SCALING=1), font_dpi
# (QT_FONT_DPI=192), xft_dpi (Xft.dpi: 192 in the X resources), together (all of them).
# The welcome window, the login dialog and a message box look exactly as they do without
# any of these (same client sizes, 562 x 329 and 548 x 423, and the same pixels, so every
# control at its rectangle with its fonts), and each has its outer frame centred.
. "$(dirname "$0")/lib.sh"

case=$1 login=$2
[[ -x $login ]] || e2e_fail "no exam-login at $login"
command -v import >/dev/null || e2e_fail "imagemagick is not installed (package imagemagick)"
command -v xrdb >/dev/null || e2e_fail "xrdb is not installed (package x11-xserver-utils)"
scaled=()
xft_dpi=
case $case in
  scale_factor) scaled=(QT_SCALE_FACTOR=2) ;;
  screen_scale_factors) scaled=(QT_SCREEN_SCALE_FACTORS=2) ;;
  auto_screen_scale_factor) scaled=(QT_AUTO_SCREEN_SCALE_FACTOR=1) ;;
  highdpi_scaling) scaled=(QT_ENABLE_HIGHDPI_SCALING=1) ;;
  font_dpi) scaled=(QT_FONT_DPI=192) ;;
  xft_dpi) xft_dpi=192 ;;
  together)
    scaled=(QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS=2 QT_AUTO_SCREEN_SCALE_FACTOR=1
      QT_ENABLE_HIGHDPI_SCALING=1 QT_FONT_DPI=192)
    xft_dpi=192
    ;;
  *) e2e_fail "unknown case $case" ;;
esac
e2e_lsan_suppressions
e2e_start_x
e2e_start_wm
e2e_start_bus

fail() { e2e_fail "$case: $*"; }
client_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
shot() { # ID FILE: the window's client area, once the program has drawn all it was asked to
  e2e_settle "$1"
  import -silent -window "$1" "$2" 2>/dev/null || fail "no screenshot of window $1"
}
# The caret in Edit1 (216,64, 233 x 27) blinks: that rectangle is left out.
no_caret() { convert "$1" -fill black -draw 'rectangle 216,64 448,90' "$1"; }
same() { # A B WHAT
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [[ $diff == 0 ]] || fail "$3 differs from the unscaled one by $diff pixels"
}

# shots PREFIX [VAR=VALUE...]: one run with the given environment; the welcome window, the
# dialog and a box (Enter in the empty Edit1) shot to PREFIX-*.png, their sizes checked and
# their frames centred.
shots() {
  local prefix=$1 drive pid welcome dialog box
  shift
  drive=$(e2e_make_drive "drive-$prefix")
  env "$@" EXAM_LOGIN_DRIVE_A="$drive" "$login" 2>"$E2E_TMP/$prefix.err" &
  pid=$!
  _e2e_track "$pid"
  welcome=$(e2e_wait_window --name '^等级考试$' 15)
  e2e_focus "$welcome"
  [[ $(client_size "$welcome") == 562x329 ]] || fail "welcome window's client area $(client_size "$welcome")"
  e2e_wait_until 5 e2e_centred "$welcome" || fail "welcome window not centred"
  shot "$welcome" "$E2E_TMP/$prefix-welcome.png"
  xdotool key --clearmodifiers Return
  dialog=$(e2e_wait_window --name '^考生登录$' 10)
  e2e_focus "$dialog"
  [[ $(client_size "$dialog") == 548x423 ]] || fail "dialog's client area $(client_size "$dialog")"
  e2e_wait_until 5 e2e_centred "$dialog" || fail "dialog not centred"
  shot "$dialog" "$E2E_TMP/$prefix-dialog.png"
  no_caret "$E2E_TMP/$prefix-dialog.png"
  xdotool key --clearmodifiers Return
  box=$(e2e_wait_window --name '^上机考试$' 10)
  e2e_focus "$box"
  e2e_wait_until 5 e2e_centred "$box" || fail "box not centred"
  shot "$box" "$E2E_TMP/$prefix-box.png"
  xdotool key --clearmodifiers Return
  e2e_wait_gone "$box"
  e2e_focus "$dialog"
  xdotool key --clearmodifiers alt+F4
  e2e_wait_gone "$dialog"
  e2e_focus "$welcome"
  xdotool key --clearmodifiers alt+F4
  e2e_wait_exit "$pid" 15 0
}

shots plain
if [[ -n $xft_dpi ]]; then
  echo "Xft.dpi: $xft_dpi" | xrdb -merge
  [[ $(xrdb -query) == *"Xft.dpi:"*"$xft_dpi"* ]] || fail "Xft.dpi not set: $(xrdb -query)"
fi
shots scaled "${scaled[@]}"
same "$E2E_TMP/plain-welcome.png" "$E2E_TMP/scaled-welcome.png" "the welcome window"
same "$E2E_TMP/plain-dialog.png" "$E2E_TMP/scaled-dialog.png" "the dialog"
same "$E2E_TMP/plain-box.png" "$E2E_TMP/scaled-box.png" "the box"
echo "PASS: $case"
