# Message boxes of an exam-login run with EXAM_LOGIN_ECHO_BOXES=1, for process tests that
# source lib.sh. The caller sets log (the program's stderr), seen (box lines of $log
# already dealt with, from 0) and case (named in failures).

boxes() { grep -E '^\[(message|error)\] ' "$log" || true; }

# expect_box LINE [click]: the next box is LINE; it is on the screen, and Enter (or a
# click on its OK button) dismisses it.
expect_box() {
  local want=$1 how=${2:-enter} tries=100 line
  while ((tries-- > 0)); do
    line=$(boxes | sed -n "$((seen + 1))p")
    [[ -n $line ]] && break
    sleep 0.1
  done
  [[ $line == "$want" ]] || e2e_fail "$case: box $((seen + 1)) was '${line:-none}', expected '$want'"
  seen=$((seen + 1))
  local box
  box=$(e2e_wait_window --name '^上机考试$' 10)
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  # Give the box time to take the keyboard focus after the window manager's activation.
  sleep 0.3
  if [[ $how == click ]]; then
    # OK is centred at the bottom of the box.
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 24)) click 1
  else
    xdotool key --clearmodifiers Return
  fi
  tries=50
  # This box, not any: the next may follow at once.
  while ((tries-- > 0)) && xwininfo -id "$box" 2>/dev/null | grep -q IsViewable; do
    sleep 0.1
  done
  ((tries > 0)) || e2e_fail "$case: the box did not go"
  sleep 0.2
}
