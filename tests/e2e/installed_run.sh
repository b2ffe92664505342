#!/usr/bin/env bash
# The installed exam-login started as a candidate starts it: on a fresh disk it places
# the run tag and shows the welcome window; Alt+F4 closes it, the tag is gone, exit 0.
#   installed_run.sh PATH-TO-INSTALLED-exam-login
. "$(dirname "$0")/lib.sh"

program=${1:?usage: installed_run.sh EXAM-LOGIN}
[[ -x $program ]] || e2e_fail "$program is not executable"

e2e_start_x
e2e_start_wm
drive=$(e2e_make_drive)
EXAM_LOGIN_DRIVE_A=$drive e2e_bg "$program"
pid=$E2E_PID
id=$(e2e_wait_window --class '^exam-login$' 20)
[[ -f $drive/RUN.TAG ]] || e2e_fail "the installed program placed no run tag"
e2e_focus "$id"
xdotool key --clearmodifiers alt+F4
e2e_wait_exit "$pid" 20 0
[[ ! -e $drive/RUN.TAG ]] || e2e_fail "the run tag is still there after the window closed"
echo "installed exam-login: window shown, run tag placed and removed, exit 0"
