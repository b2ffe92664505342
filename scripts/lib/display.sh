# A display of its own for scripts/run on a machine without one (a server, a container,
# an ssh session without X forwarding): Xvfb with openbox, started and waited for by the
# process tests' own helpers (tests/e2e/lib.sh: Xvfb on a free display number, openbox
# framing windows before anything is shown), and x11vnc serving that display on this
# machine's loopback address only, with a password made for this run, so that a VNC
# viewer here or through an ssh tunnel shows the program and takes its keys. Everything
# started here stops when the script that sourced this file exits.
#
#   demo_display_start   exports DISPLAY; sets DEMO_VNC_PORT and DEMO_VNC_PASSWORD
#                        (fails with a message when one of them cannot start)
demo_display_start() {
  local here lc_all=${LC_ALL-} lc_set=${LC_ALL+set} password_file out pid
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  command -v x11vnc >/dev/null || { echo "x11vnc is not installed (package x11vnc)" >&2; return 1; }
  . "$here/../../tests/e2e/lib.sh"
  # The helpers pin the tests' locale; the demo keeps the user's.
  if [[ -n $lc_set ]]; then export LC_ALL=$lc_all; else unset LC_ALL; fi
  e2e_start_x
  e2e_start_wm openbox

  # A VNC password is at most 8 characters; x11vnc reads it from a file it then removes,
  # so that it never shows in the process list.
  local letters=abcdefghjkmnpqrstuvwxyz23456789 i
  DEMO_VNC_PASSWORD=
  for ((i = 0; i < 8; i++)); do
    DEMO_VNC_PASSWORD+=${letters:SRANDOM % ${#letters}:1}
  done
  password_file=$E2E_TMP/vnc-password
  (umask 077 && echo "$DEMO_VNC_PASSWORD" >"$password_file")
  out=$E2E_TMP/x11vnc.out
  e2e_bg x11vnc -display "$DISPLAY" -localhost -forever -shared -autoport 5900 \
    -passwdfile "rm:$password_file" -nocmds -quiet >"$out" 2>"$E2E_TMP/x11vnc.log"
  pid=$E2E_PID
  # x11vnc prints PORT=N once it listens.
  e2e_wait_until 15 eval "grep -q '^PORT=' '$out' || ! _e2e_alive $pid" &&
    grep -q '^PORT=' "$out" ||
    e2e_fail "x11vnc did not start on $DISPLAY: $(tail -5 "$E2E_TMP/x11vnc.log")"
  DEMO_VNC_PORT=$(sed -n 's/^PORT=//p' "$out" | head -1)
}
