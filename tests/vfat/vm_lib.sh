# Shared plumbing of the VM tests in this folder, sourced by their scripts: Debian's own
# kernel, a busybox initramfs with the kernel modules and host files a test needs, and
# qemu (TCG) booting it with the test's disks.
#
# The sourcing script defines die MESSAGE (print, exit non-zero) before calling anything
# here. Every function dies on what it cannot do; none of them skips.
#
#   vm_find_kernel           sets vm_kernel, vm_version, vm_moddir: EXAM_VFAT_KERNEL or
#                            the newest /boot/vmlinuz-* whose modules include vfat
#   vm_find_busybox          sets vm_busybox: a static busybox with insmod
#   vm_root_begin ROOT INIT  starts an initramfs tree: busybox, INIT as /init, an empty
#                            /modules/load.order; sets vm_root
#   vm_add_modules NAME...   the kernel modules (with their dependencies, in load order,
#                            decompressed) that /init loads from /modules/load.order;
#                            a module built into the kernel is passed over
#   vm_copy_into_root PATH   a host file at the same path in the initramfs
#   vm_copy_libraries BIN    the shared libraries BIN needs, at ldd's paths and in the
#                            multiarch folder
#   vm_add_gconv             glibc's code page 936 converter (GBK.so), which iconv loads
#                            at run time even in a static program
#   vm_pack OUT              the initramfs tree as a newc cpio archive, every file root's
#   vm_boot INITRD LOG APPEND TIMEOUT QEMU-ARGS...
#                            boots under qemu-system-x86_64 -accel tcg with the serial
#                            console in LOG (carriage returns dropped), APPEND added to the
#                            kernel command line, limited to TIMEOUT seconds; the exit
#                            status goes to LOG.status, and vm_booted LOG reads it
#   vm_booted LOG WHAT       dies unless qemu ended by itself with status 0 in time
#   vm_require_static BIN... dies unless each BIN is statically linked
#   vm_require_tools TOOL... dies unless each TOOL is on PATH (or, given as a path, there)
#   vm_usage N USAGE ARGS... dies with USAGE unless ARGS are N words
#   vm_fstab_line            sets vm_fstab: the staff guide's one fstab line for
#                            LABEL=EXAMDISK
#   vm_add_accounts          root and the candidate (uid 1000) in the initramfs, the
#                            fstab line for the candidate, /etc/mtab, util-linux's mount
#                            and umount set-user-ID root as installed
#
# A machine the host drives while it runs (see vm_guest.sh for the guest's side):
#   vm_start NAME DIR INITRD APPEND TIMEOUT QEMU-ARGS...
#                            boots as vm_boot does, in the background, console in
#                            DIR/NAME.log, with a QMP socket and the host channel
#   vm_tell NAME LINE        a line to the guest
#   vm_expect NAME REGEX [SECONDS]
#                            reads the guest's lines until one matches REGEX (extended,
#                            whole line), in vm_heard; dies when the machine ends first
#                            or after SECONDS (default 120); every line read is kept in
#                            DIR/NAME.channel
#   vm_plug NAME ID IMAGE [SERIAL]
#                            a removable USB stick (usb-storage on xhci.0, which the
#                            machine must have: -device qemu-xhci,id=xhci) with IMAGE
#   vm_plug_slow NAME ID IMAGE BPS
#                            the same, its reads throttled to BPS bytes a second
#   vm_read_bytes NAME ID    prints the bytes the guest has read from stick ID so far
#   vm_pull NAME ID          pulls it; returns once qemu reports it gone and has closed
#                            IMAGE
#   vm_end NAME              waits for the machine to end by itself; then as vm_booted

vm_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

vm_find_module() { # VERSION NAME -> path relative to /lib/modules/VERSION, from modules.dep
  sed -n -E "/^([^:]*\/)?$2\\.ko(\\.xz|\\.zst|\\.gz)?:/{s/:.*//p;q}" "/lib/modules/$1/modules.dep"
}

vm_find_kernel() {
  local candidate version
  vm_kernel=${EXAM_VFAT_KERNEL:-}
  if [[ -z "$vm_kernel" ]]; then
    while read -r candidate; do
      version=${candidate#/boot/vmlinuz-}
      [[ -r "/lib/modules/$version/modules.dep" && -n "$(vm_find_module "$version" vfat)" ]] || continue
      vm_kernel=$candidate
    done < <(ls /boot/vmlinuz-* 2>/dev/null | sort -V)
  fi
  [[ -n "$vm_kernel" ]] ||
    die "no /boot/vmlinuz-* with a vfat module in /lib/modules (Debian package linux-image-amd64)"
  [[ -r "$vm_kernel" ]] || die "kernel $vm_kernel is not readable"
  vm_version=${vm_kernel#/boot/vmlinuz-}
  vm_moddir=/lib/modules/$vm_version
  [[ -r "$vm_moddir/modules.dep" ]] || die "$vm_moddir/modules.dep is missing for kernel $vm_kernel"
}

vm_find_busybox() {
  vm_busybox=$(command -v busybox || true)
  [[ -n "$vm_busybox" ]] || die "busybox is missing (Debian package busybox-static)"
  "$vm_busybox" --list | grep -x insmod >/dev/null || die "$vm_busybox has no insmod applet"
  if command -v file >/dev/null; then
    [[ "$(file -b -L "$vm_busybox")" == *static* ]] || die "$vm_busybox is not static (install busybox-static)"
  fi
}

vm_require_static() { # BINARY...
  local program file_out
  for program in "$@"; do
    [[ -x "$program" ]] || die "$program not built"
    if file_out=$(file -b "$program" 2>/dev/null); then
      [[ "$file_out" == *"statically linked"* || "$file_out" == *"static-pie"* ]] ||
        die "$program is not statically linked ($file_out)"
    fi
  done
}

vm_root_begin() { # ROOT INIT
  [[ -n "${vm_busybox:-}" ]] || vm_find_busybox
  vm_root=$1
  mkdir -p "$vm_root/bin" "$vm_root/modules"
  cp "$vm_busybox" "$vm_root/bin/busybox"
  cp "$2" "$vm_root/init"
  cp "$vm_lib_dir/vm_guest.sh" "$vm_root/vm_guest.sh"
  chmod 755 "$vm_root/init" "$vm_root/bin/busybox"
  : >"$vm_root/modules/load.order"
  declare -g -A vm_loaded=()
}

vm_add_module_file() { # path relative to vm_moddir
  local rel=$1 base
  [[ -n "${vm_loaded[$rel]:-}" ]] && return 0
  vm_loaded[$rel]=1
  base=$(basename "$rel")
  base=${base%.xz}
  base=${base%.zst}
  base=${base%.gz}
  case "$rel" in
  *.xz) xz -dc "$vm_moddir/$rel" >"$vm_root/modules/$base" ;;
  *.zst) zstd -qdc "$vm_moddir/$rel" >"$vm_root/modules/$base" ;;
  *.gz) gzip -dc "$vm_moddir/$rel" >"$vm_root/modules/$base" ;;
  *) cp "$vm_moddir/$rel" "$vm_root/modules/$base" ;;
  esac || die "cannot unpack module $vm_moddir/$rel"
  echo "$base" >>"$vm_root/modules/load.order"
}

vm_add_modules() { # NAME...
  local name rel deps i
  for name in "$@"; do
    rel=$(vm_find_module "$vm_version" "$name")
    if [[ -z "$rel" ]]; then
      grep -q "/$name\\.ko" "$vm_moddir/modules.builtin" 2>/dev/null && continue
      die "kernel $vm_version has $name neither as a module nor built in"
    fi
    # modules.dep lists every dependency, the one to load first last.
    read -r -a deps <<<"$(sed -n -E "s#^${rel//./\\.}:(.*)#\\1#p" "$vm_moddir/modules.dep")"
    for ((i = ${#deps[@]} - 1; i >= 0; i--)); do vm_add_module_file "${deps[i]}"; done
    vm_add_module_file "$rel"
  done
}

vm_copy_into_root() { # absolute host path
  mkdir -p "$vm_root$(dirname "$1")"
  cp -L "$1" "$vm_root$1"
}

vm_multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)

vm_copy_libraries() { # BINARY
  local lib
  while read -r lib; do
    vm_copy_into_root "$lib"
    mkdir -p "$vm_root/lib/$vm_multiarch"
    cp -L "$lib" "$vm_root/lib/$vm_multiarch/$(basename "$lib")"
  done < <(ldd "$1" | grep -oE '/[^ ]+' | sort -u)
}

vm_add_gconv() {
  local gconv=/usr/lib/$vm_multiarch/gconv f
  [[ -r "$gconv/GBK.so" ]] || die "glibc's CP936 converter $gconv/GBK.so is missing"
  for f in "$gconv"/gconv-modules "$gconv"/gconv-modules.cache "$gconv"/gconv-modules.d/*.conf "$gconv/GBK.so"; do
    if [[ -e "$f" ]]; then vm_copy_into_root "$f"; fi
  done
  vm_copy_libraries "$gconv/GBK.so"
}

vm_pack() { # OUT
  (cd "$vm_root" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) >"$1"
}

# no_timer_check: on a loaded host an emulated CPU can be too slow for the kernel's early
# check of the IO-APIC timer, which then panics ("IO-APIC + timer doesn't work").
vm_boot() { # INITRD LOG APPEND TIMEOUT QEMU-ARGS...
  local initrd=$1 log=$2 append=$3 limit=$4 rc=0
  shift 4
  timeout -k 10 "$limit" qemu-system-x86_64 -accel tcg -machine pc -m 256M -smp 1 \
    -nodefaults -no-user-config -display none -serial stdio -no-reboot \
    -kernel "$vm_kernel" -initrd "$initrd" \
    -append "console=ttyS0 quiet panic=-1 no_timer_check $append" \
    "$@" </dev/null >"$log.raw" 2>&1 || rc=$?
  tr -d '\r' <"$log.raw" >"$log"
  echo "$rc" >"$log.status"
}

vm_booted() { # LOG WHAT
  local status
  status=$(cat "$1.status")
  [[ $status -ne 124 && $status -ne 137 ]] || die "VM $2 did not end in time (console: $1)"
  [[ $status -eq 0 ]] || die "qemu of VM $2 exited with status $status (console: $1)"
}

vm_require_tools() { # TOOL...
  local tool
  for tool in "$@"; do
    if [[ $tool == /* ]]; then
      [[ -x $tool ]] || die "$tool is missing (Debian packages: see scripts/packages.txt)"
    else
      command -v "$tool" >/dev/null || die "$tool is missing (Debian packages: see scripts/packages.txt)"
    fi
  done
}

vm_usage() { # N USAGE ARGS...
  local want=$1 usage=$2
  shift 2
  [[ $# -eq $want ]] || die "usage: $usage"
}

vm_fstab_line() {
  local readme=$vm_lib_dir/../../docs/staff-guide.md
  vm_fstab=$(sed -n 's/^    \(LABEL=EXAMDISK .*\)$/\1/p' "$readme")
  [[ -n $vm_fstab && $(wc -l <<<"$vm_fstab") -eq 1 ]] ||
    die "$readme shows no single fstab line for LABEL=EXAMDISK"
}

vm_add_accounts() {
  local tool
  [[ -n ${vm_fstab:-} ]] || vm_fstab_line
  mkdir -p "$vm_root/etc" "$vm_root/run"
  printf 'root:x:0:0:root:/root:/bin/sh\ncandidate:x:1000:1000:candidate:/home/candidate:/bin/sh\n' \
    >"$vm_root/etc/passwd"
  printf 'root:x:0:\ncandidate:x:1000:\n' >"$vm_root/etc/group"
  printf 'passwd: files\ngroup: files\n' >"$vm_root/etc/nsswitch.conf"
  printf '%s\n' "${vm_fstab//<candidate>/candidate}" >"$vm_root/etc/fstab"
  ln -sf /proc/self/mounts "$vm_root/etc/mtab"
  for tool in /usr/bin/mount /usr/bin/umount; do
    vm_copy_into_root "$tool"
    chmod 4755 "$vm_root$tool"
    vm_copy_libraries "$tool"
  done
}

declare -A vm_pids=() vm_dirs=() vm_to=() vm_from=()

vm_start() { # NAME DIR INITRD APPEND TIMEOUT QEMU-ARGS...
  local name=$1 dir=$2 initrd=$3 append=$4 limit=$5 channel
  shift 5
  channel=$dir/$name.channel
  [[ ${#dir} -lt 90 ]] || die "$dir is too long a path for qemu's QMP socket"
  rm -f "$channel.in" "$channel.out" "$dir/$name.qmp" "$channel"
  mkfifo "$channel.in" "$channel.out"
  (
    rc=0
    timeout -k 10 "$limit" qemu-system-x86_64 -accel tcg -machine pc -m 256M -smp 1 \
      -nodefaults -no-user-config -display none -serial stdio -no-reboot \
      -kernel "$vm_kernel" -initrd "$initrd" \
      -append "console=ttyS0 quiet panic=-1 no_timer_check $append" \
      -qmp "unix:$dir/$name.qmp,server=on,wait=off" -pidfile "$dir/$name.pid" \
      -chardev "pipe,id=host,path=$channel" -device virtio-serial-pci \
      -device virtserialport,chardev=host,name=host \
      "$@" </dev/null >"$dir/$name.log.raw" 2>&1 || rc=$?
    echo "$rc" >"$dir/$name.log.status"
    # Ends any wait for a line. Opened both ways, so that it cannot block: the host may
    # have gone (a test that died), and then nobody reads.
    echo "vm-ended" 1<>"$channel.out"
  ) &
  vm_pids[$name]=$!
  trap vm_stop_all EXIT
  vm_dirs[$name]=$dir
  # Both ends read-write: opening cannot block on a qemu that failed to start.
  exec {vm_to[$name]}<>"$channel.in" {vm_from[$name]}<>"$channel.out"
}

# A script that dies while it drives machines stops those still running.
vm_stop_all() {
  local name
  for name in "${!vm_pids[@]}"; do
    [[ -e ${vm_dirs[$name]}/$name.log.status || ! -s ${vm_dirs[$name]}/$name.pid ]] ||
      kill "$(cat "${vm_dirs[$name]}/$name.pid")" 2>/dev/null || true
  done
}

vm_tell() { # NAME LINE
  printf '%s\n' "$2" >&"${vm_to[$1]}"
  printf '> %s\n' "$2" >>"${vm_dirs[$1]}/$1.channel"
}

vm_expect() { # NAME REGEX [SECONDS]
  local name=$1 regex=$2 deadline=$((SECONDS + ${3:-120})) left
  while :; do
    left=$((deadline - SECONDS))
    ((left > 0)) || die "VM $name: no line /$regex/ in ${3:-120}s (channel: ${vm_dirs[$name]}/$name.channel)"
    IFS= read -r -t "$left" vm_heard <&"${vm_from[$name]}" || continue
    [[ $vm_heard != vm-ended ]] ||
      die "VM $name ended before a line /$regex/ (console: ${vm_dirs[$name]}/$name.log.raw)"
    printf '< %s\n' "$vm_heard" >>"${vm_dirs[$name]}/$name.channel"
    [[ $vm_heard =~ ^($regex)$ ]] && return 0
  done
}

vm_plug() { # NAME ID IMAGE [SERIAL]
  python3 "$vm_lib_dir/qmp.py" "${vm_dirs[$1]}/$1.qmp" plug "$2" "$3" ${4:+"$4"} ||
    die "VM $1: cannot plug stick $2"
}

# vm_plug with the stick's reads throttled to BPS bytes a second.
vm_plug_slow() { # NAME ID IMAGE BPS
  python3 "$vm_lib_dir/qmp.py" "${vm_dirs[$1]}/$1.qmp" plug --read-bps "$4" "$2" "$3" ||
    die "VM $1: cannot plug stick $2"
}

# The bytes the guest has read from the stick so far.
vm_read_bytes() { # NAME ID
  python3 "$vm_lib_dir/qmp.py" "${vm_dirs[$1]}/$1.qmp" read "$2" || die "VM $1: no read count of stick $2"
}

vm_pull() { # NAME ID
  python3 "$vm_lib_dir/qmp.py" "${vm_dirs[$1]}/$1.qmp" pull "$2" || die "VM $1: cannot pull stick $2"
}

vm_end() { # NAME WHAT
  local name=$1 dir=${vm_dirs[$1]} line
  # Its subshell says "vm-ended" once qemu has exited (within its time limit) and the
  # status is written; bash's wait for an old pid is not to be relied on under load.
  while IFS= read -r line <&"${vm_from[$name]}"; do
    [[ $line != vm-ended ]] || break
    printf '< %s\n' "$line" >>"$dir/$name.channel"
  done
  wait "${vm_pids[$name]}" 2>/dev/null || true
  exec {vm_to[$name]}>&- {vm_from[$name]}>&-
  tr -d '\r' <"$dir/$name.log.raw" >"$dir/$name.log"
  vm_booted "$dir/$name.log" "${2:-$name}"
}
