# Message boxes of an exam-login run with EXAM_LOGIN_ECHO_BOXES=1, for process tests that
# source lib.sh. The caller sets log (the program's stderr), seen (box lines of $log
# already dealt with, from 0), case (named in failures), LOGIN_PID (the program) and
# DIALOG (the window the focus returns to when a box goes).

boxes() { grep -E '^\[(message|error)\] ' "$log" || true; }

# expect_box LINE [click]: the next box is LINE; it is on the screen, and Enter (or a
# click on its OK button) dismisses it. Returns once the box is gone and the focus is
# back on $DIALOG (or the dialog closed, or the program ended, as the box's answer may
# make it). BOX_WAIT (default 10) is how many seconds the box may take to come: a case
# whose handler first works through a large field sets it higher.
expect_box() {
  local want=$1 how=${2:-enter} line=
  e2e_wait_until "${BOX_WAIT:-10}" eval 'line=$(boxes | sed -n "$((seen + 1))p"); [[ -n $line ]]' || true
  [[ $line == "$want" ]] || e2e_fail "$case: box $((seen + 1)) was '${line:-none}', expected '$want'"
  seen=$((seen + 1))
  local box
  box=$(e2e_wait_window --name '^上机考试$' 10)
  # The box takes the keys once it has the focus; openbox has placed it by then.
  e2e_focus "$box"
  if [[ $how == click ]]; then
    # OK is centred at the bottom of the box.
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 24)) click 1
  else
    xdotool key --clearmodifiers Return
  fi
  e2e_wait_until 5 eval '! e2e_shown "$box"' || e2e_fail "$case: the box did not go"
  e2e_wait_until 10 _box_left_to_dialog ||
    e2e_fail "$case: the focus did not return to the dialog after the box (focus: $(xdotool getwindowfocus 2>&1))"
}

_box_left_to_dialog() {
  ! _e2e_alive "$LOGIN_PID" || ! e2e_shown "$DIALOG" ||
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$DIALOG" ]] || _next_box_shown
}

# The next box may follow at once (input that waited for an exit handler), taking the
# focus the dialog had for a moment only. $box is expect_box's box.
_next_box_shown() {
  local id
  for id in $(xdotool search --onlyvisible --name '^上机考试$' 2>/dev/null); do
    [[ $id != "$box" ]] && return 0
  done
  return 1
}
