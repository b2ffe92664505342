#!/bin/bash
# Chinese typed through a real input method: exam-login on Xvfb with openbox, fcitx5 with
# its pinyin engine on a private D-Bus session bus, Qt's fcitx input context, and pinyin
# typed with real key events from xdotool.
#   input_method_test.sh CASE EXAM_LOGIN EXPECTED_RECORD
# CASE:
#   name    the name is composed in pinyin and stored as the code page 936 bytes of the
#           committed characters; the paper code, typed with pinyin on, is committed as
#           letters and stored upper-cased
#   ticket  pinyin composed in the ticket fields (committed by space, by Enter, by a
#           click elsewhere) puts nothing there: only the digits typed are kept
#   held_commit
#           a name committed while the check of the ticket field just left is owed (the
#           press that left it is still held) waits for the check: unequal tickets send
#           the focus back to Edit1, whose key filter refuses the name; Edit3 stays empty
# fcitx5 gets its own HOME and XDG folders with a fixed profile (pinyin after the US
# keyboard, active in every new input context, no user history), so the first candidate
# of a syllable is the dictionary's and the same on every run.
. "$(dirname "$0")/lib.sh"

case=$1 login=$2 expected_record=$3
[[ -x $login ]] || e2e_fail "no exam-login at $login"
[[ -x $expected_record ]] || e2e_fail "no expected_record at $expected_record"
for tool in fcitx5 fcitx5-remote dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (see scripts/packages.txt)"
done
[[ -n $(find /usr/lib -path '*qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so' 2>/dev/null) ]] ||
  e2e_fail "Qt 6's fcitx5 input context is not installed (package fcitx5-frontend-qt6)"
[[ -f /usr/share/fcitx5/inputmethod/pinyin.conf ]] ||
  e2e_fail "fcitx5's pinyin engine is not installed (package fcitx5-pinyin)"
e2e_lsan_suppressions
# Whole stacks for what the program allocates: fcitx5's libraries keep no frame pointers,
# and a leak of theirs is known by their frames only (lsan.supp).
export ASAN_OPTIONS="fast_unwind_on_malloc=0:malloc_context_size=12${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
e2e_start_x
e2e_start_wm

log="$E2E_TMP/login.err"
imlog="$E2E_TMP/fcitx5.log"

# A private user for fcitx5 and exam-login alike.
export HOME="$E2E_TMP/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
export XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/local/share:/usr/share
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset XMODIFIERS GTK_IM_MODULE
mkdir -p "$XDG_CONFIG_HOME/fcitx5/conf" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
EOF
cat >"$XDG_CONFIG_HOME/fcitx5/config" <<'EOF'
[Hotkey/TriggerKeys]
0=Control+space

[Behavior]
ActiveByDefault=True
ShareInputState=No
PreeditEnabledByDefault=True
EOF
cat >"$XDG_CONFIG_HOME/fcitx5/conf/pinyin.conf" <<'EOF'
PageSize=5
CloudPinyinEnabled=False
PreeditInApplication=True
EOF

# The session bus: private socket, no service activation (a second fcitx5 started by
# the bus would not have this test's environment).
bus="$E2E_TMP/bus"
cat >"$E2E_TMP/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
e2e_bg dbus-daemon --config-file="$E2E_TMP/bus.conf" --nofork --nopidfile \
  >"$E2E_TMP/dbus.log" 2>&1
bus_pid=$E2E_PID
_e2e_poll 10 '[[ -S $bus ]] || ! _e2e_alive $bus_pid' && [[ -S $bus ]] ||
  e2e_fail "dbus-daemon did not start: $(tail -3 "$E2E_TMP/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"

# fcitx5 with what the test needs and nothing that watches other displays or the
# clipboard; key_trace logs every key it is given, default=5 the input contexts' focus
# changes (leaves_field) (E2E_KEEP=1 keeps the log).
e2e_bg fcitx5 --disable=all \
  --enable=xcb,dbus,dbusfrontend,keyboard,pinyin,punctuation,classicui \
  --verbose='default=5,key_trace=5' >"$imlog" 2>&1
im_pid=$E2E_PID
name_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
}
_e2e_poll 15 'name_owned || ! _e2e_alive $im_pid' && name_owned ||
  e2e_fail "fcitx5 did not come up on the session bus: $(tail -5 "$imlog")"

seen=0 # box lines of $log already dealt with
. "$(dirname "$0")/boxes.sh"

start_login() { # DRIVE
  QT_IM_MODULE=fcitx EXAM_LOGIN_DRIVE_A=$1 EXAM_LOGIN_ECHO_BOXES=1 \
    e2e_bg "$login" >/dev/null 2>"$log"
  LOGIN_PID=$E2E_PID
  WELCOME=$(e2e_wait_window --name '^等级考试$' 15)
}

# The dialog is shown with the focus in Edit1, whose input context has pinyin on.
open_dialog() {
  e2e_focus "$WELCOME"
  xdotool key --clearmodifiers Return
  DIALOG=$(e2e_wait_window --name '^考生登录$' 10)
  e2e_focus "$DIALOG"
  pinyin_on || e2e_fail "$case: pinyin is not on in the dialog (fcitx5-remote: $(fcitx5-remote) $(fcitx5-remote -n))"
}

# True once the focused input context is active with pinyin (fcitx5-remote: 2 = active).
pinyin_on() {
  _e2e_poll 10 '[[ $(fcitx5-remote 2>/dev/null) == 2 && $(fcitx5-remote -n 2>/dev/null) == pinyin ]]'
}

# Keys one at a time. Within one field they need no wait between them: the program
# hands each key to fcitx5 and takes the answers (commits, keys passed back) in the
# order it sent them.
pinyin() { xdotool type --clearmodifiers --delay 120 "$1"; keys_sent=$((keys_sent + ${#1})); }
keys() { xdotool key --clearmodifiers --delay 120 "$@"; keys_sent=$((keys_sent + $#)); }
keys_sent=0 # keys typed into the fields so far, each pressed and released once

# A click goes to the program straight, its keys through fcitx5 and back. Before a
# click, the keys typed so far have made the whole trip: fcitx5 has answered each press
# and release (key_trace logs every answer); the program's bus connections have taken in
# those answers, as they answer a ping (org.freedesktop.DBus.Peer, answered in the order
# of what came in); and the program has handled what they handed on (e2e_settle).
im_caught_up() {
  e2e_wait_until 10 eval '(($(grep -c "KeyEvent handling time" "$imlog" || true) >= 2 * keys_sent))' ||
    e2e_fail "$case: fcitx5 did not answer the $keys_sent keys typed"
  local name names=()
  mapfile -t names < <(bus_names_of "$LOGIN_PID")
  ((${#names[@]} > 0)) || e2e_fail "$case: exam-login has no connection to the session bus"
  for name in "${names[@]}"; do
    dbus-send --session --print-reply --reply-timeout=10000 --dest="$name" / \
      org.freedesktop.DBus.Peer.Ping >/dev/null || e2e_fail "$case: $name did not answer a ping"
  done
  e2e_settle "$DIALOG"
}

bus_names_of() { # PID: the unique names of its connections to the session bus
  local name bus=(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus)
  for name in $("${bus[@]}" org.freedesktop.DBus.ListNames | grep -o '":[0-9.]*"' | tr -d '"'); do
    [[ $("${bus[@]}" org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
      awk '/uint32/ { print $2 }') == "$1" ]] && echo "$name"
  done
}

# leaves_field COMMAND...: runs COMMAND, a key or click that moves the focus out of the
# field, and returns once the program has moved it: its input context has then told
# fcitx5 (FocusOut, logged as the input method's deactivation for event type 0x1004).
# Keys sent before that reach fcitx5 for the old field, and a composition of them is
# dropped with it.
im_focus_outs() { grep -c 'deactivateInputMethod event_type=4100' "$imlog" || true; }
leaves_field() {
  local before
  before=$(im_focus_outs)
  "$@"
  e2e_wait_until 10 eval '(($(im_focus_outs) > before))' ||
    e2e_fail "$case: the focus did not leave the field after '$*'"
}

# click_field LEFT TOP: a click into the field whose client-area origin that is.
click_field() {
  im_caught_up
  xdotool mousemove --window "$DIALOG" $(($1 + 30)) $(($2 + 13)) click 1
}

no_box_yet() { # WHERE: no box has opened since the last one dealt with
  if _e2e_alive "$LOGIN_PID" && e2e_shown "${DIALOG:-0}"; then e2e_settle "$DIALOG"; fi
  e2e_quiet
  local n
  n=$(boxes | wc -l)
  ((n == seen)) || e2e_fail "$case: $1: unexpected box: $(boxes | sed -n "$((seen + 1))p")"
}

# The record for these fields, as EXPECTED_RECORD writes it.
record_is() { # DRIVE TICKET NAME_UTF8 PAPER_CODE
  local drive=$1
  "$expected_record" "$2" "$3" "$4" >"$E2E_TMP/expected" ||
    e2e_fail "$case: no expected record for $2, $3, $4"
  [[ -f $drive/Source/test20.nam ]] || e2e_fail "$case: no record file"
  cmp -s "$E2E_TMP/expected" "$drive/Source/test20.nam" ||
    e2e_fail "$case: record differs: got $(od -An -tx1 "$drive/Source/test20.nam" | head -4 | tr -s ' \n' ' '), expected $(od -An -tx1 "$E2E_TMP/expected" | head -4 | tr -s ' \n' ' ')"
}

# The paper code with pinyin on: the letters compose, Enter commits them as typed, the
# field upper-cases them; a digit with nothing composing is a plain key. Enter then
# moves on to Button1 and a second Enter confirms.
paper_code_and_confirm() {
  pinyin java
  keys Return
  pinyin 2
  leaves_field keys Return
  keys Return
}

login_done='[message] \r\n\r\n      登  录  成  功！\r\n\r\n\r\n请按试卷要求自行完成上机考试\r\n\r\n'
drive=$(e2e_make_drive)

case $case in
  name)
    start_login "$drive"
    open_dialog
    pinyin 1234567890
    leaves_field keys Return
    pinyin 1234567890
    leaves_field keys Return
    no_box_yet "ticket fields"
    # Space commits the first candidate: a character for a syllable, a word for a
    # phrase, in one commit; a space with nothing composing is a blank of the name.
    pinyin 'zhang '
    pinyin ' '
    pinyin 'xiaoming '
    leaves_field keys Return
    paper_code_and_confirm
    expect_box "$login_done"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 '张 小明' JAVA2
    ;;
  ticket)
    start_login "$drive"
    open_dialog
    pinyin 'zhang ' # a committed candidate is refused
    pinyin 12345
    pinyin wang # Enter while composing commits the letters: refused as well
    keys Return
    no_box_yet "Enter in a composition"
    pinyin 67890
    leaves_field keys Return # ten digits: on to Edit2 without a box
    no_box_yet "Edit1"
    pinyin 'li '
    pinyin 1234567890
    pinyin zhao # a click into Edit3 ends the composition
    leaves_field click_field 216 184
    no_box_yet "leaving Edit2" # Edit2Exit found both fields equal
    pinyin 'zhang '
    pinyin 'san '
    leaves_field keys Return
    paper_code_and_confirm
    expect_box "$login_done"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 '张三' JAVA2
    ;;
  held_commit)
    start_login "$drive"
    open_dialog
    pinyin 1234567890
    leaves_field keys Return
    pinyin 123456789
    im_caught_up
    # Held down on Edit3: the focus moves there, and Edit2's check waits for the release.
    leaves_field xdotool mousemove --window "$DIALOG" $((216 + 30)) $((184 + 13)) mousedown 1
    # Not --clearmodifiers (pinyin): it would let go of the button for each key.
    xdotool type --delay 120 'zhang '
    keys_sent=$((keys_sent + 6))
    im_caught_up
    no_box_yet "the press held"
    xdotool mouseup 1
    expect_box "[message] 两次输入不一致！重新输入！"
    no_box_yet "after the check"
    # Back in Edit1 with ten digits; Edit2 made equal; Edit3 empty, given a name now.
    leaves_field keys Return
    pinyin 0
    leaves_field keys Return
    no_box_yet "leaving Edit2"
    pinyin 'zhang '
    leaves_field keys Return
    paper_code_and_confirm
    expect_box "$login_done"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 '张' JAVA2
    ;;
  *) e2e_fail "unknown case $case" ;;
esac
no_box_yet "after the login"
echo "PASS: $case"
