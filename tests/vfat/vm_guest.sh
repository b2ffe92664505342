# The opening every /init of the VM tests shares, sourced as /vm_guest.sh (vm_root_begin
# puts it there) after the init sets vm_tag, the prefix of its console lines:
# busybox's applets, /proc, /sys and /dev, the kernel modules of /modules/load.order.
#
#   vm_boot_arg NAME DEFAULT  prints the value of NAME= on the kernel command line
#   fail MESSAGE...           reports a failure; the boot goes on, vm_finish counts it
#   vm_finish                 "$vm_tag: PASS" or "$vm_tag: FAIL [...]", sync, power off
#
# The host channel (a virtio-serial port named "host", which vm_start on the host gives
# a machine), for a boot that the host drives while it runs:
#   vm_host_open              opens the channel as file descriptor 3
#   host_say LINE             one line to the host
#   host_hear                 the host's next line, in $heard; fails when the host is gone
#   vm_relay NAME COMMAND...  runs COMMAND with what the host sends as its input: each
#                             line "in: TEXT" of the host is a line TEXT for it, "eof"
#                             closes its input, "int" sends it SIGINT, "sh CMD" runs
#                             CMD beside it (answered "sh-exit: N"), "end" ends the
#                             relay once it has exited. Each line the command prints
#                             (stdout and stderr) goes to the host as "out: LINE" and to
#                             the console as "[NAME] LINE"; its exit status to the host
#                             as "exit: N". Returns that status.
/bin/busybox mkdir -p /proc /sys /dev /bin /sbin /tmp
/bin/busybox --install -s /bin
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sysfs /sys
/bin/busybox mount -t devtmpfs devtmpfs /dev

vm_boot_arg() {  # NAME DEFAULT
  vm_value=$2
  for vm_word in $(cat /proc/cmdline); do
    case $vm_word in
    "$1"=*) vm_value=${vm_word#*=} ;;
    esac
  done
  echo "$vm_value"
}

failures=""
fail() {
  echo "$vm_tag: FAIL: $*"
  failures="$failures [$*]"
}

while read -r vm_module; do
  [ -n "$vm_module" ] || continue
  /bin/busybox insmod "/modules/$vm_module" || fail "insmod $vm_module"
done </modules/load.order

vm_finish() {
  if [ -z "$failures" ]; then
    echo "$vm_tag: PASS"
  else
    echo "$vm_tag: FAIL$failures"
  fi
  sync
  poweroff -f
}

vm_host_open() {
  vm_port=""
  for _ in $(seq 300); do
    for vm_name_file in /sys/class/virtio-ports/*/name; do
      [ "$(cat "$vm_name_file" 2>/dev/null)" = host ] || continue
      vm_port=/dev/$(basename "$(dirname "$vm_name_file")")
    done
    [ -n "$vm_port" ] && [ -c "$vm_port" ] && break
    usleep 100000
  done
  [ -c "$vm_port" ] || { fail "no virtio port named host"; return 1; }
  exec 3<>"$vm_port"
}
host_say() { printf '%s\n' "$*" >&3; }
host_hear() { IFS= read -r heard <&3; }

vm_relay() {  # NAME COMMAND...
  vm_relay_name=$1
  shift
  rm -f /tmp/relay.in /tmp/relay.pid
  mkfifo /tmp/relay.in
  (
    sh -c 'echo $$ >/tmp/relay.pid; exec "$@"' relay "$@" </tmp/relay.in 2>&1 3>&-
    echo "relay-exit: $?"
  ) | while IFS= read -r vm_line; do
    case $vm_line in
    "relay-exit: "*) echo "${vm_line#relay-}" >/tmp/relay.status
      host_say "${vm_line#relay-}" ;;
    *) echo "[$vm_relay_name] $vm_line"
      host_say "out: $vm_line" ;;
    esac
  done &
  vm_relay_job=$!
  exec 4>/tmp/relay.in
  while host_hear; do
    case $heard in
    "in: "*) printf '%s\n' "${heard#in: }" >&4 ;;
    eof) exec 4>&- ;;
    int) kill -INT "$(cat /tmp/relay.pid)" ;;
    "sh "*) sh -c "${heard#sh }" </dev/null >/dev/null 2>&1
      host_say "sh-exit: $?" ;;
    end) break ;;
    *) fail "relay $vm_relay_name: the host said \"$heard\"" ;;
    esac
  done
  exec 4>&-
  wait "$vm_relay_job"
  vm_status=$(sed 's/^exit: //' /tmp/relay.status 2>/dev/null)
  return "${vm_status:-255}"
}
