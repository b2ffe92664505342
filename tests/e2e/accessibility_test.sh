#!/bin/bash
# exam-login as a screen reader meets it: Xvfb with openbox, a private session bus with
# the accessibility bus on it (at-spi-bus-launcher, as a desktop session starts it), the
# accessibility switched on as a screen reader switches it on when it starts
# (org.a11y.Status.IsEnabled), and atspi_check.py walking the tree over AT-SPI.
#   accessibility_test.sh CASE EXAM_LOGIN      (CASE: see atspi_check.py)
. "$(dirname "$0")/lib.sh"

case=$1 login=$2
[[ -x $login ]] || e2e_fail "no exam-login at $login"
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $launcher ]] || e2e_fail "no $launcher (package at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  e2e_fail "Debian's python3 has no pyatspi (package python3-pyatspi)"
e2e_lsan_suppressions
e2e_start_x
e2e_start_wm

# A private user: the launcher keeps its switch in GSettings, here in memory.
export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/runtime" GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
e2e_start_bus
a11y_bus=(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus)
e2e_bg "$launcher" --launch-immediately >"$E2E_TMP/a11y.log" 2>&1
e2e_wait_until 10 eval '"${a11y_bus[@]}" org.a11y.Bus.GetAddress >/dev/null 2>&1' ||
  e2e_fail "the accessibility bus did not come up: $(tail -3 "$E2E_TMP/a11y.log")"
"${a11y_bus[@]}" org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
  string:IsEnabled variant:boolean:true >/dev/null
"${a11y_bus[@]}" org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled |
  grep -q 'boolean true' || e2e_fail "org.a11y.Status.IsEnabled did not stay on"

drive=$(e2e_make_drive)
mount_args=()
if [[ $case == boxes ]]; then
  # A disk that turns read-only before the confirmation gives the error box.
  drive="$E2E_TMP/mnt"
  mkdir -p "$drive"
  mount -t tmpfs -o size=256k tmpfs "$drive" || e2e_fail "$case: cannot mount tmpfs (needs root)"
  e2e_defer "umount -l '$drive'"
  mkdir "$drive/Source"
  mount_args=("$drive")
fi
EXAM_LOGIN_DRIVE_A=$drive e2e_bg "$login" >/dev/null 2>"$E2E_TMP/login.err"
pid=$E2E_PID
welcome=$(e2e_wait_window --name '^等级考试$' 15)
e2e_focus "$welcome"
/usr/bin/python3 "$(dirname "$0")/atspi_check.py" "$case" "${mount_args[@]}"
e2e_focus "$welcome"
xdotool key --clearmodifiers alt+F4
e2e_wait_exit "$pid" 15 0
echo "PASS: $case"
