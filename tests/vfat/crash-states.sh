#!/usr/bin/env bash
# The crash-state test: boots Debian's kernel under qemu (TCG) with the exam disk served
# by a logging block server (nbd_log_server.py), runs one candidate's login on it, and
# then rebuilds from the log every state a power cut could have left on a disk with a
# volatile write cache, and checks each (crash_replay.py): after the login call returned,
# the whole new record; before it, no record, the earlier one or the whole new one, and
# never a state in which exam-login's start finds a login that is not one. The rules are
# checked twice: on the host, with mtools reading each state; and in a second VM, which
# mounts every distinct state and reads it as the kernel shows it to exam-login
# (crash_kernel_check.py).
#
# A run covers configurations DISK:OPTIONS:WRITEBACK, each one boot:
#   DISK       fresh (an empty FAT12 floppy), source (as prepare leaves it: an empty
#              A:\Source), earlier (with a record of an earlier login), interrupted (what
#              an earlier login cut short left once the staff cleared its run tag: a
#              record cut short and a temporary cut short)
#   OPTIONS    the vfat mount options besides uid, gid and shortname, "+" for ","
#              (utf8, utf8+flush)
#   WRITEBACK  default, or fast (the kernel writes dirty data back every 10 ms)
# and prints, per configuration, the states by record and by the damage fsck.fat finds.
#
# Usage: crash-states.sh PROBE EXAM_DISK EXPECTED_RECORD WORK_PARENT [OPTION...]
#   --configs LIST    comma-separated configurations (default: every disk, utf8 and
#                     utf8+flush, default and fast writeback)
#   --repeat N        boots per configuration (default 1)
#   --bound N         every subset of an epoch of up to N writes (default 10)
#   --sectors         a write may reach the disk sector by sector, not only whole
#   --flush-delay-ms N  the block server answers each flush after N ms (a slow stick)
#   --keep            keep the work folder (logs, consoles, images of failed states, and
#                     in samples/ one image of each kind of damage, for damaged-disk.sh)
# Environment: EXAM_VFAT_KERNEL, EXAM_VFAT_TIMEOUT (seconds per VM, default 240),
# EXAM_CRASH_JOBS (VMs and checkers side by side, default: the processors there are).
set -euo pipefail

die() {
  echo "crash states: FAIL: $*" >&2
  exit 1
}

[[ $# -ge 4 ]] || die "usage: $0 PROBE EXAM_DISK EXPECTED_RECORD WORK_PARENT [OPTION...]"
probe=$1 exam_disk=$2 expected_record=$3 work_parent=$4
shift 4
script_dir=$(cd "$(dirname "$0")" && pwd)
configs="" repeat=1 bound=10 sectors="" flush_delay=0 keep=""
while [[ $# -gt 0 ]]; do
  case $1 in
  --configs) configs=$2; shift 2 ;;
  --repeat) repeat=$2; shift 2 ;;
  --bound) bound=$2; shift 2 ;;
  --sectors) sectors=--sectors; shift ;;
  --flush-delay-ms) flush_delay=$2; shift 2 ;;
  --keep) keep=1; shift ;;
  *) die "unknown option $1" ;;
  esac
done
if [[ -z $configs ]]; then
  for disk in fresh source earlier interrupted; do
    for opts in utf8 utf8+flush; do
      for writeback in default fast; do configs+="${configs:+,}$disk:$opts:$writeback"; done
    done
  done
fi
timeout_s=${EXAM_VFAT_TIMEOUT:-240}
jobs=${EXAM_CRASH_JOBS:-$(nproc)}
python=/usr/bin/python3
# The tools import each other from the source tree, which stays as checked out.
export PYTHONDONTWRITEBYTECODE=1

# shellcheck source=vm_lib.sh
source "$script_dir/vm_lib.sh"
vm_require_static "$probe"
[[ -x $exam_disk ]] || die "$exam_disk not built"
[[ -x "$expected_record" ]] || die "expected_record $expected_record not built"
[[ -x $python ]] || die "$python is missing (Debian package python3)"
vm_require_tools qemu-system-x86_64 mkfs.fat mmd mcopy mdir mtype fsck.fat cpio timeout
vm_find_kernel

work=$(mktemp -d "$work_parent/crash.XXXXXX")
echo "crash states: kernel $vm_kernel, work folder $work"
vm_root_begin "$work/initramfs" "$script_dir/crash-init.sh"
cp "$probe" "$vm_root/probe"
chmod 755 "$vm_root/probe"
vm_add_modules virtio_ring virtio virtio_pci virtio_blk loop fat vfat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8
vm_add_gconv
vm_pack "$work/initramfs.cpio"

"$expected_record" 1234567890 '张 Wei' ABC >"$work/record.expected" || die "expected_record failed"
"$expected_record" 0987654321 OLD VB1 >"$work/earlier.expected" || die "expected_record failed"
# An interrupted login's leftovers: the first cells of a record, in the record's place
# and in the temporary's.
head -c 28 "$work/earlier.expected" >"$work/earlier.cut"
head -c 20 "$work/earlier.expected" >"$work/temporary.cut"

make_disk() {  # IMAGE fresh|source|earlier|interrupted
  mkfs.fat -C "$1" 1440 >/dev/null
  case $2 in
  fresh) ;;
  source) mmd -i "$1" ::/Source ;;
  earlier)
    mmd -i "$1" ::/Source
    mcopy -i "$1" "$work/earlier.expected" ::/Source/test20.nam
    ;;
  interrupted)
    mmd -i "$1" ::/Source
    mcopy -i "$1" "$work/earlier.cut" ::/Source/test20.nam
    mcopy -i "$1" "$work/temporary.cut" ::/Source/~TEST20.TMP
    ;;
  *) die "unknown disk $2" ;;
  esac
}

# One boot: the disk and the marker disk served from the logging server, the login run,
# the server's log left in NAME.log.bin.
record_login() {  # NAME DISK OPTIONS WRITEBACK
  local name=$1 dir=$work/$1 server_pid
  mkdir -p "$dir"
  make_disk "$dir/base.img" "$2"
  cp "$dir/base.img" "$dir/disk.img"
  truncate -s 1M "$dir/marker.img"
  (cd "$script_dir" && exec $python nbd_log_server.py --flush-delay-ms "$flush_delay" \
    "$dir/nbd.sock" "$dir/log.bin" disk="$dir/disk.img" marker="$dir/marker.img") \
    >"$dir/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    grep -q listening "$dir/server.out" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q listening "$dir/server.out" || {
    kill "$server_pid" 2>/dev/null
    echo "the block server did not start: $(cat "$dir/server.out")" >"$dir/console"
    echo 1 >"$dir/console.status"
    return
  }
  vm_boot "$work/initramfs.cpio" "$dir/console" \
    "exam_crash=login exam_crash_opts=${3//+/,} exam_crash_writeback=$4" "$timeout_s" \
    -drive "file=nbd+unix:///disk?socket=$dir/nbd.sock,format=raw,if=virtio,cache=writeback" \
    -drive "file=nbd+unix:///marker?socket=$dir/nbd.sock,format=raw,if=virtio,cache=writeback"
  # The server ends once both connections have closed, writing the final images; one
  # that qemu never reached is stopped.
  for _ in $(seq 100); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" || echo "the block server failed: $(cat "$dir/server.out")" >>"$dir/console"
}

IFS=, read -r -a config_list <<<"$configs"
names=()
for config in "${config_list[@]}"; do
  IFS=: read -r disk opts writeback <<<"$config"
  [[ -n $disk && -n $opts && -n $writeback ]] || die "configuration $config is not DISK:OPTIONS:WRITEBACK"
  for ((r = 1; r <= repeat; r++)); do names+=("$disk:$opts:$writeback:$r"); done
done

echo "crash states: ${#names[@]} logged logins, $jobs side by side (TCG, up to ${timeout_s}s each)"
running=0
for name in "${names[@]}"; do
  IFS=: read -r disk opts writeback _ <<<"$name"
  record_login "${name//:/-}" "$disk" "$opts" "$writeback" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failures=0
for name in "${names[@]}"; do
  dir=$work/${name//:/-}
  if ! vm_booted "$dir/console" "$name" 2>/dev/null || ! grep -qx 'crash-vm: PASS' "$dir/console"; then
    sed "s/^/[$name] /" "$dir/console" >&2
    echo "crash states: FAIL: the login of $name did not complete (console: $dir/console)" >&2
    failures=$((failures + 1))
  fi
done
((failures == 0)) || die "$failures logged login(s) failed (work folder $work)"

# The replays, one after another, each checking its states on every processor.
for name in "${names[@]}"; do
  dir=$work/${name//:/-}
  $python "$script_dir/crash_replay.py" --log "$dir/log.bin" --base "$dir/base.img" \
    --new "$work/record.expected" --earlier "$work/earlier.expected" --probe "$probe" \
    --exam-disk "$exam_disk" --label "$name" --bound "$bound" $sectors --jobs "$jobs" \
    --json "$dir/summary.json" --keep "$work/bad" --samples "$work/samples" \
    --pack "$dir/states.pack" || failures=$((failures + 1))
done

# What the kernel shows of each distinct state: one VM per login mounts them all in turn.
running=0
for name in "${names[@]}"; do
  IFS=: read -r _ opts _ _ <<<"$name"
  dir=$work/${name//:/-}
  count=$($python -c 'import json, sys; print(len(json.load(open(sys.argv[1]))))' "$dir/states.pack.json")
  vm_boot "$work/initramfs.cpio" "$dir/states.console" \
    "exam_crash=states exam_crash_opts=${opts//+/,} exam_crash_count=$count" "$timeout_s" \
    -drive "file=$dir/states.pack,format=raw,if=virtio,cache=unsafe" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
for name in "${names[@]}"; do
  dir=$work/${name//:/-}
  if ! vm_booted "$dir/states.console" "$name states" 2>/dev/null ||
    ! grep -qx 'crash-vm: PASS' "$dir/states.console"; then
    echo "crash states: FAIL: the VM looking at the states of $name did not complete (console: $dir/states.console)" >&2
    failures=$((failures + 1))
    continue
  fi
  $python "$script_dir/crash_kernel_check.py" "$name" "$dir/states.pack.json" "$dir/states.console" ||
    failures=$((failures + 1))
done
$python "$script_dir/crash_table.py" "$work"/*/summary.json

((failures == 0)) || die "$failures configuration(s) left a state that breaks the rules (work folder $work)"
[[ -n $keep ]] || rm -rf "$work"
echo "crash states: PASS"
