#!/bin/bash
# The login dialog as the candidate uses it: exam-login on Xvfb with openbox, real key
# and mouse events from xdotool, real drive folders and tmpfs mounts.
#   login_dialog_test.sh CASE EXAM_LOGIN EXPECTED_RECORD
# EXPECTED_RECORD writes the record exam-login must leave for given fields.
# Which box opened is read from the program's stderr (EXAM_LOGIN_ECHO_BOXES=1 makes the
# message and error boxes echo their text; nothing else changes); that the box is on the
# screen is checked by its window, captioned with the application title.
. "$(dirname "$0")/lib.sh"

case=$1 login=$2 expected_record=$3
[[ -x $login ]] || e2e_fail "no exam-login at $login"
[[ -x $expected_record ]] || e2e_fail "no expected_record at $expected_record"
command -v xclip >/dev/null || e2e_fail "xclip is not installed (package xclip)"
e2e_lsan_suppressions
e2e_start_x
e2e_start_wm

log="$E2E_TMP/login.err"
seen=0 # box lines of $log already dealt with

msg() { # the message of the dialog, as the box echoes it
  case $1 in
    TicketsDiffer) echo '[message] 两次输入的准考证号不一致！重新输入！' ;;
    NoName) echo '[message] 未输入姓名！重新输入！' ;;
    PaperCodeBad) echo '[message] 试卷代号有错！重新输入！' ;;
    NoDisk) echo '[message] A驱中无盘!' ;;
    TicketLength) echo '[message] 准考证位数不对！重新输入！' ;;
    TicketLengthShort) echo '[message] 准考证位数不对！' ;;
    EntriesDiffer) echo '[message] 两次输入不一致！重新输入！' ;;
    LoginDone) echo '[message] \r\n\r\n      登  录  成  功！\r\n\r\n\r\n请按试卷要求自行完成上机考试\r\n\r\n' ;;
  esac
}

start_login() { # DRIVE
  EXAM_LOGIN_DRIVE_A=$1 EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "$login" >/dev/null 2>"$log"
  LOGIN_PID=$E2E_PID
  WELCOME=$(e2e_wait_window --name '^等级考试$' 15)
}

open_dialog() { # the welcome window's Login button has the focus
  e2e_focus "$WELCOME"
  xdotool key --clearmodifiers Return
  DIALOG=$(e2e_wait_window --name '^考生登录$' 10)
  e2e_focus "$DIALOG"
}

. "$(dirname "$0")/boxes.sh"

expect_no_more_boxes() {
  # A box the program opens in answer to what it was sent is echoed by the time it has
  # caught up with it; the grace watches for one that comes later.
  if _e2e_alive "$LOGIN_PID" && e2e_shown "${DIALOG:-0}"; then e2e_settle "$DIALOG"; fi
  e2e_quiet
  local n
  n=$(boxes | wc -l)
  ((n == seen)) || e2e_fail "$case: unexpected box: $(boxes | sed -n "$((seen + 1))p")"
}

# Keys to the focused window reach the program in the order sent: none needs a wait.
keys() { xdotool key --clearmodifiers --delay 40 "$@"; }
type_ascii() { xdotool type --clearmodifiers --delay 40 "$1"; }
# chinese_keys TEXT: every character of TEXT outside the keyboard's map gets a free key of
# its own, once, before the program starts, so that it reads the new map with its first
# look at the keyboard. Left to xdotool, a key is remapped per character while typing,
# and a client that reads the key before the new map loses the character; a map changed
# while the program runs would need a wait for the program to have seen it.
chinese_keys() {
  local LC_ALL=C.UTF-8 # characters, not bytes, for read -n1 and printf
  local text=$1 ch code i=0 changes=() map
  local -a free
  map=$(xmodmap -pke)
  mapfile -t free < <(awk 'NF == 3 && $2 >= 200 { print $2 }' <<<"$map")
  while IFS= read -r -n1 ch; do
    [[ -z $ch || $ch == [[:ascii:]] ]] && continue
    code=$(printf 'U%04X' "'$ch")
    grep -qw "$code" <<<"$map" && continue
    ((i < ${#free[@]})) || e2e_fail "$case: no free key for $ch"
    changes+=(-e "keycode ${free[i]} = $code $code")
    i=$((i + 1))
  done <<<"$text"
  if ((${#changes[@]} > 0)); then xmodmap "${changes[@]}"; fi
}
type_chinese() { # TEXT, its characters given keys by chinese_keys
  local LC_ALL=C.UTF-8 text=$1 ch map
  # The whole map first: grep -q on a pipe may end xmodmap early, failing the pipe.
  map=$(xmodmap -pke)
  while IFS= read -r -n1 ch; do
    [[ -z $ch || $ch == [[:ascii:]] ]] && continue
    grep -qw "$(printf 'U%04X' "'$ch")" <<<"$map" ||
      e2e_fail "$case: $ch has no key: give it one with chinese_keys before the program starts"
  done <<<"$text"
  xdotool type --clearmodifiers --delay 120 "$text"
}

click_confirm() { # mouse on Button1 (client 352,296, 99 x 41)
  xdotool mousemove --window "$DIALOG" 400 316 click 1
}
click_confirm_now() { xdotool mousemove --window "$DIALOG" 400 316 click 1; }

# quick_click X Y: a click at client X,Y whose press and release reach the program
# together, as from a fast hand or while the program is busy: it is stopped meanwhile.
# xdotool ends with a round trip to the X server, so the click has been made (and its
# events queued for the stopped program) when it returns.
quick_click() {
  xdotool mousemove --window "$DIALOG" "$1" "$2"
  kill -STOP "$LOGIN_PID"
  xdotool click 1
  kill -CONT "$LOGIN_PID"
}

wait_box_window() { # a box is on the screen and the dialog behind it drawn as it stands
  e2e_wait_window --name '^上机考试$' 10 >/dev/null
  e2e_settle "$DIALOG"
}

looks_as() { # A B same|differ: compare two shots
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  if [[ $3 == same ]]; then
    [[ $diff == 0 ]] || e2e_fail "$case: $(basename "$1") and $(basename "$2") differ by $diff pixels"
  else
    [[ $diff != 0 ]] || e2e_fail "$case: $(basename "$1") and $(basename "$2") look the same"
  fi
}

button_shot() { # the confirm button's pixels, to compare
  import -silent -window "$DIALOG" -crop 99x41+352+296 +repage "$1" 2>/dev/null ||
    e2e_fail "$case: no screenshot of the dialog"
}

record_is() { # DRIVE TICKET NAME PAPER
  "$expected_record" "$2" "$3" "$4" >"$E2E_TMP/expected" ||
    e2e_fail "$case: no expected record for $2, $3, $4"
  [[ -f $1/Source/test20.nam ]] || e2e_fail "$case: no record file"
  cmp "$E2E_TMP/expected" "$1/Source/test20.nam" ||
    e2e_fail "$case: record differs: $(od -An -tx1 "$1/Source/test20.nam" | head -3)"
}

no_record() { [[ ! -e $1/Source/test20.nam ]] || e2e_fail "$case: a record was written"; }
tag_gone() { [[ ! -e $1/RUN.TAG ]] || e2e_fail "$case: the run tag is still there"; }
tag_there() { [[ -e $1/RUN.TAG ]] || e2e_fail "$case: the run tag is gone"; }
still_running() { _e2e_alive "$LOGIN_PID" || e2e_fail "$case: exam-login ended"; }

# Types good entries up to the paper-code field, which gets $1; the focus stays there.
fill_entries() {
  type_ascii 1234567890
  keys Return
  type_ascii 1234567890
  keys Return
  type_chinese "$NAME"
  keys Return
  type_ascii "$1"
}

close_window() { # ID: the window system's close command; returns once ID is gone
  e2e_focus "$1"
  xdotool key --clearmodifiers alt+F4
  e2e_wait_gone "$1"
}

# A mount of its own in $mnt: tmpfs of SIZE, detached at exit. Not to be called in $(...):
# the detaching would be registered in the subshell and never run.
scratch_tmpfs() {
  mnt="$E2E_TMP/mnt"
  mkdir -p "$mnt"
  mount -t tmpfs -o "size=$1" tmpfs "$mnt" || e2e_fail "$case: cannot mount tmpfs (needs root)"
  e2e_defer "umount -l '$mnt'"
}

# wait_for SECONDS WHAT COMMAND...: waits until COMMAND succeeds; the case fails, saying
# that WHAT did not happen, once SECONDS have passed.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  e2e_wait_until "$seconds" "$@" || e2e_fail "$case: $what not within $seconds s;" \
    "${E2E_FRAME:+last outer frame seen: $E2E_FRAME;} boxes so far: $(boxes | tr '\n' ' ')"
}
no_window_named() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# Bytes the program has not yet read from its sockets (its X connection among them).
unread() { ss -xpn | awk -v p="pid=$LOGIN_PID," 'index($0, p) { n += $3 } END { print n + 0 }'; }
unread_at_least() { (($(unread) >= $1)); }

# together BYTES COMMAND...: the input COMMAND sends reaches the program all at once, as
# it reaches a busy program. The program is stopped meanwhile and goes on once its socket
# holds at least BYTES more (an X key event is 32 bytes, a click several hundred).
together() {
  local bytes=$1 base
  shift
  kill -STOP "$LOGIN_PID"
  e2e_defer "e2e_kill -CONT $LOGIN_PID"
  base=$(unread)
  "$@"
  wait_for 10 "the input reaching the stopped program" unread_at_least $((base + bytes))
  kill -CONT "$LOGIN_PID"
}

# Types entries up to the paper-code field, which gets $1, moving on with Tab: a nine-digit
# ticket number twice, which the confirmation refuses, and a name. The focus stays there.
fill_entries_by_tab() {
  xdotool type --delay 40 123456789
  xdotool key Tab
  xdotool type --delay 40 123456789
  xdotool key Tab
  xdotool type --delay 40 li
  xdotool key Tab
  xdotool type --delay 40 "$1"
}

frame_at() { # ID X Y: the outer frame's top-left corner
  local fx fy rest
  e2e_outer_frame "$1" >/dev/null || return 1
  read -r fx fy rest <<<"$E2E_FRAME"
  ((fx == $2 && fy == $3))
}
# The box that is showing has its outer frame centred on the screen.
expect_centred_box() {
  local box
  box=$(e2e_wait_window --name '^上机考试$' 10)
  wait_for 5 "a box centred by its outer frame" e2e_centred "$box"
}
# A form shows centred by its outer frame, the window manager's.
expect_form_centred() { # ID
  wait_for 5 "window $1 centred by its outer frame" e2e_centred "$1"
}
moved_from() { # ID X Y: the outer frame is elsewhere now
  ! frame_at "$@"
}

# No box beyond those dealt with, once the program has ended.
no_more_boxes_after_exit() {
  (($(boxes | wc -l) == seen)) || e2e_fail "$case: unexpected box: $(boxes | sed -n "$((seen + 1))p")"
}

NAME=' 张 三 '
chinese_keys "$NAME"
drive=$(e2e_make_drive)

case $case in
  whole)
    start_login "$drive"
    open_dialog
    fill_entries java2
    keys Return # Edit4 -> Button1
    keys Return # confirm
    expect_box "$(msg LoginDone)"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 "$NAME" JAVA2
    tag_gone "$drive"
    expect_no_more_boxes
    ;;
  nine_twice)
    start_login "$drive"
    open_dialog
    type_ascii 123456789
    keys Tab
    type_ascii 123456789
    keys Tab # leaving Edit2 with equal entries says nothing
    type_chinese "$NAME"
    keys Tab
    type_ascii vb1
    keys Tab # to Button1, the code is good
    keys Return
    expect_box "$(msg TicketsDiffer)"
    expect_no_more_boxes
    no_record "$drive"
    tag_there "$drive"
    still_running
    ;;
  lengths)
    start_login "$drive"
    open_dialog
    type_ascii 123
    keys Return
    expect_box "$(msg TicketLength)"
    type_ascii 4567890
    keys Return # ten digits: on to Edit2
    type_ascii 12
    keys Return
    expect_box "$(msg TicketLengthShort)"
    expect_no_more_boxes
    ;;
  entries_differ)
    start_login "$drive"
    open_dialog
    type_ascii 1234567890
    keys Return
    type_ascii 1234567891
    keys Tab
    expect_box "$(msg EntriesDiffer)"
    # Back in Edit1: Enter there checks Edit1 (ten digits), so no box, on to Edit2.
    keys Return
    expect_no_more_boxes
    ;;
  paper_code)
    start_login "$drive"
    open_dialog
    fill_entries vb
    keys Tab
    expect_box "$(msg PaperCodeBad)"
    keys Return # Enter moves to Button1, which the check does not allow either
    expect_box "$(msg PaperCodeBad)"
    # The focus is back in Edit4: a valid code now lets Enter move on and confirm.
    keys BackSpace BackSpace
    type_ascii vc2
    keys Return Return
    expect_box "$(msg LoginDone)"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 "$NAME" VC2
    ;;
  paper_code_click)
    # A click on Button1 with a bad code: one box, which takes the first Enter or click;
    # the button is neither shown pressed behind it nor left pressed, and nothing confirms.
    start_login "$drive"
    open_dialog
    fill_entries vb
    keys Tab
    expect_box "$(msg PaperCodeBad)"
    xdotool mousemove 0 0
    e2e_settle "$DIALOG"
    button_shot "$E2E_TMP/away.png"
    xdotool mousemove --window "$DIALOG" 400 316
    e2e_settle "$DIALOG"
    button_shot "$E2E_TMP/hover.png"
    looks_as "$E2E_TMP/away.png" "$E2E_TMP/hover.png" differ
    quick_click 400 316
    wait_box_window
    button_shot "$E2E_TMP/behind.png" # a blocked window shows no hover: as with the pointer away
    looks_as "$E2E_TMP/behind.png" "$E2E_TMP/away.png" same
    expect_box "$(msg PaperCodeBad)"
    e2e_settle "$DIALOG"
    button_shot "$E2E_TMP/after.png"
    looks_as "$E2E_TMP/after.png" "$E2E_TMP/hover.png" same
    expect_no_more_boxes
    # Held down a while: no box before the release, then one, which takes the first click.
    xdotool mousemove --window "$DIALOG" 400 316 mousedown 1
    e2e_settle "$DIALOG"
    e2e_quiet
    e2e_no_window --name '^上机考试$'
    xdotool mouseup 1
    expect_box "$(msg PaperCodeBad)" click
    expect_no_more_boxes
    # Back in Edit4: a valid code, and a click confirms.
    keys BackSpace BackSpace
    type_ascii vc2
    click_confirm
    expect_box "$(msg LoginDone)"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 "$NAME" VC2
    ;;
  entries_differ_click)
    # Leaving Edit2 by a click with unequal entries: the entries message alone, taking the
    # first Enter or click, whether the click is on another field or on Button1.
    start_login "$drive"
    open_dialog
    type_ascii 1234567890
    keys Return
    type_ascii 1234567891
    quick_click 270 197 # Edit3 (216,184, 121 x 27)
    expect_box "$(msg EntriesDiffer)"
    expect_no_more_boxes
    keys Return # back in Edit1, ten digits: on to Edit2
    expect_no_more_boxes
    quick_click 400 316
    expect_box "$(msg EntriesDiffer)" click
    expect_no_more_boxes
    no_record "$drive"
    still_running
    ;;
  shortcuts)
    start_login "$drive"
    open_dialog
    printf 5555555555 | xclip -selection clipboard
    keys ctrl+v
    keys Return
    expect_box "$(msg TicketLength)" # nothing pasted: the field is empty
    type_ascii 1234567890
    keys ctrl+a ctrl+x ctrl+c # none of them acts: Enter finds ten digits
    keys Return
    expect_no_more_boxes
    keys shift+Insert # Shift+Insert pastes without a key character: not filtered
    keys Return
    # Edit2 now holds the ten fives: Enter moves on, and leaving Edit2 finds them unequal.
    expect_box "$(msg EntriesDiffer)"
    ;;
  no_disk)
    start_login "$drive"
    open_dialog
    fill_entries vb1
    keys Return
    rm -rf "$drive"
    keys Return
    expect_box "$(msg NoDisk)"
    e2e_wait_exit "$LOGIN_PID" 15 0
    [[ ! -e $drive ]] || e2e_fail "$case: something was written"
    ;;
  alt_f4)
    start_login "$drive"
    open_dialog
    type_ascii 12345
    close_window "$DIALOG"
    e2e_no_window --name '^考生登录$'
    tag_gone "$drive"
    still_running
    open_dialog
    type_ascii 67890 # the first five digits are still there: ten now
    keys Return
    keys Return # empty Edit2
    expect_box "$(msg TicketLengthShort)"
    close_window "$DIALOG"
    close_window "$WELCOME"
    e2e_wait_exit "$LOGIN_PID" 15 0
    expect_no_more_boxes
    ;;
  read_only | full)
    scratch_tmpfs 256k
    mkdir "$mnt/Source"
    start_login "$mnt"
    open_dialog
    fill_entries java2
    keys Return
    if [[ $case == read_only ]]; then
      mount -o remount,ro "$mnt"
      err='[error] I/O error 19.'
    else
      head -c 300k /dev/zero >"$mnt/filler" 2>/dev/null || true
      err='[error] I/O error 112.'
    fi
    keys Return
    expect_box "$err"
    e2e_wait_window --name '^考生登录$' 5 >/dev/null
    no_record "$mnt"
    tag_there "$mnt"
    still_running
    if [[ $case == read_only ]]; then mount -o remount,rw "$mnt"; else rm -f "$mnt/filler"; fi
    # The focus is still on the button: confirm again.
    keys Return
    expect_box "$(msg LoginDone)"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$mnt" 1234567890 "$NAME" JAVA2
    tag_gone "$mnt"
    ;;
  big_paste)
    scratch_tmpfs 1440k
    start_login "$mnt"
    open_dialog
    type_ascii 1234567890
    keys Return
    type_ascii 1234567890
    keys Return
    head -c 1048576 /dev/zero | tr '\0' 'a' | xclip -selection clipboard
    keys shift+Insert
    keys Return
    type_ascii vb1
    keys Return
    keys Return
    # Checking and writing a 1 MiB name cell by cell takes seconds on a loaded machine.
    BOX_WAIT=60 expect_box '[error] I/O error 112.'
    no_record "$mnt"
    tag_there "$mnt"
    still_running
    close_window "$DIALOG"
    close_window "$WELCOME"
    e2e_wait_exit "$LOGIN_PID" 15 0
    tag_gone "$mnt"
    ;;
  alt_keys)
    # Keys held with Alt type nothing in any field, filtered or not, letters, digits and
    # punctuation alike; the window manager's Alt+F4 still closes the dialog, which keeps
    # its entries. Nothing waits between the keys: the program takes them in order.
    start_login "$drive"
    open_dialog
    for _ in 1 2; do
      xdotool type --delay 40 12345
      xdotool key --delay 40 alt+a alt+1 alt+minus
      xdotool type --delay 40 67890
      xdotool key Return
    done
    xdotool type --delay 40 wang
    xdotool key --delay 40 alt+b alt+2 alt+comma
    xdotool type --delay 40 li
    xdotool key Return
    xdotool type --delay 40 vb
    xdotool key --delay 40 alt+c alt+3 alt+period
    xdotool type --delay 40 1
    xdotool key alt+F4
    wait_for 10 "the dialog closing" no_window_named '^考生登录$'
    tag_gone "$drive"
    open_dialog
    click_confirm_now
    expect_box "$(msg LoginDone)"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 WANGLI VB1
    no_more_boxes_after_exit
    ;;
  enter_twice | enter_click)
    # The code VB and a second Enter, or a click on Button1, that reaches the busy program
    # together with the Enter that leaves the paper-code field: the field's exit check
    # comes first and sends the focus back, and the waiting input then reaches the field
    # and leaves it once more. The code message twice; the confirmation never runs.
    start_login "$drive"
    open_dialog
    fill_entries_by_tab vb
    if [[ $case == enter_twice ]]; then
      together 128 xdotool key Return Return
    else
      xdotool mousemove --window "$DIALOG" 400 316
      together 128 xdotool key Return click 1
    fi
    expect_box "$(msg PaperCodeBad)"
    expect_box "$(msg PaperCodeBad)"
    expect_no_more_boxes
    no_record "$drive"
    tag_there "$drive"
    still_running
    ;;
  typed_ahead_close)
    # Tab out of Edit2 (equal tickets), the name and Alt+F4, all reaching the busy program
    # together: the exit check runs, the name reaches Edit3, then the dialog closes. The
    # next showing starts in Edit3 with the whole name there.
    start_login "$drive"
    open_dialog
    type_ascii 1234567890
    keys Return
    type_ascii 1234567890
    together $((64 + 3 * 64 + 32)) xdotool key --delay 20 Tab a b c alt+F4
    wait_for 10 "the dialog closing" no_window_named '^考生登录$'
    tag_gone "$drive"
    still_running
    open_dialog
    keys Return # Edit3 -> Edit4
    type_ascii vb1
    keys Return Return
    expect_box "$(msg LoginDone)"
    e2e_wait_exit "$LOGIN_PID" 15 0
    record_is "$drive" 1234567890 ABC VB1
    no_more_boxes_after_exit
    ;;
  held_close_box)
    # Unequal tickets, Tab and Alt+F4 together: the check owed for Edit2 shows its box
    # first, and the close request takes effect once the box is gone.
    start_login "$drive"
    open_dialog
    type_ascii 1234567890
    keys Return
    type_ascii 1234567891
    together $((64 + 32)) xdotool key --delay 20 Tab alt+F4
    expect_box "$(msg EntriesDiffer)"
    wait_for 10 "the dialog closing" no_window_named '^考生登录$'
    tag_gone "$drive"
    still_running
    # Closed with the focus in Edit1, where the check sent it: Enter there moves on.
    open_dialog
    keys Return
    expect_no_more_boxes
    close_window "$DIALOG"
    close_window "$WELCOME"
    e2e_wait_exit "$LOGIN_PID" 15 0
    ;;
  boxes_centred)
    # Every box has its outer frame centred on the screen: the first of the run, which
    # shows before the window manager has framed any, those after it, and the error box.
    scratch_tmpfs 256k
    mkdir "$mnt/Source"
    start_login "$mnt"
    open_dialog
    for _ in 1 2; do
      xdotool key Return # Edit1 is empty
      expect_centred_box
      expect_box "$(msg TicketLength)"
    done
    xdotool type --delay 40 1234567890
    xdotool key Return
    xdotool type --delay 40 1234567890
    xdotool key Return
    xdotool type --delay 40 li
    xdotool key Return
    xdotool type --delay 40 vb1
    xdotool key Return # on to Button1
    mount -o remount,ro "$mnt"
    xdotool key Return
    expect_centred_box
    expect_box '[error] I/O error 19.'
    ;;
  dialog_recentred)
    # The welcome window and the dialog show centred by their outer frames, and the dialog
    # again so after it was dragged away by its caption and closed.
    start_login "$drive"
    expect_form_centred "$WELCOME"
    open_dialog
    expect_form_centred "$DIALOG"
    e2e_outer_frame "$DIALOG" >/dev/null
    read -r fx fy _ <<<"$E2E_FRAME"
    # Held on the caption, the pointer goes up and left a pixel at a time until the window
    # manager has begun the move and the dialog follows.
    xdotool mousemove --sync $((fx + 100)) $((fy + 10)) mousedown 1
    dragged=0
    drag_on() {
      dragged=$((dragged + 1))
      xdotool mousemove --sync $((fx + 100 - dragged)) $((fy + 10 - dragged))
      moved_from "$DIALOG" "$fx" "$fy"
    }
    wait_for 10 "the dialog following a drag by its caption" drag_on
    xdotool mouseup 1
    xdotool key alt+F4
    wait_for 10 "the dialog closing" no_window_named '^考生登录$'
    open_dialog
    expect_form_centred "$DIALOG"
    ;;
  *) e2e_fail "unknown case $case" ;;
esac
echo "PASS: $case"
