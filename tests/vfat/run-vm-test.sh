#!/usr/bin/env bash
# Runs the disk layer on a real vfat mount: boots Debian's own kernel under qemu (TCG)
# with a busybox initramfs that mounts two 1.44 MB FAT12 images and runs the static
# probe on them, then checks what the VM left on the images with mtools, a FAT
# implementation that shares no code with the kernel or the program.
#
# Usage: run-vm-test.sh PROBE EXPECTED_RECORD WORK_PARENT
#   PROBE            static probe binary (runs as the VM's test program)
#   EXPECTED_RECORD  writes the login record's bytes for given fields (the build's mask)
#   WORK_PARENT      folder under which a fresh work folder is made for this run
# Environment: EXAM_VFAT_KERNEL (a /boot/vmlinuz-* to boot instead of the newest one
# with a vfat module), EXAM_VFAT_TIMEOUT (seconds the VM may run, default 240).
set -euo pipefail

die() {
  echo "vfat test: FAIL: $*" >&2
  exit 1
}

[[ $# -eq 3 ]] || die "usage: $0 PROBE EXPECTED_RECORD WORK_PARENT"
probe=$1
expected_record=$2
script_dir=$(cd "$(dirname "$0")" && pwd)
timeout_s=${EXAM_VFAT_TIMEOUT:-240}

[[ -x "$probe" ]] || die "probe $probe not built"
[[ -x "$expected_record" ]] || die "expected_record $expected_record not built"
if file_out=$(file -b "$probe" 2>/dev/null); then
  [[ "$file_out" == *"statically linked"* || "$file_out" == *"static-pie"* ]] ||
    die "probe $probe is not statically linked ($file_out)"
fi
for tool in qemu-system-x86_64 mkfs.fat mmd mdir mattrib mcopy cpio timeout; do
  command -v "$tool" >/dev/null || die "$tool is missing (Debian packages: see scripts/packages.txt)"
done
busybox=$(command -v busybox || true)
[[ -n "$busybox" ]] || die "busybox is missing (Debian package busybox-static)"
"$busybox" --list | grep -x insmod >/dev/null || die "$busybox has no insmod applet"
if command -v file >/dev/null; then
  [[ "$(file -b -L "$busybox")" == *static* ]] || die "$busybox is not static (install busybox-static)"
fi

# The kernel: the newest /boot/vmlinuz-VERSION whose modules include vfat.
find_module() {  # VERSION NAME -> path relative to /lib/modules/VERSION, from modules.dep
  sed -n -E "/^([^:]*\/)?$2\\.ko(\\.xz|\\.zst|\\.gz)?:/{s/:.*//p;q}" "/lib/modules/$1/modules.dep"
}
kernel=${EXAM_VFAT_KERNEL:-}
if [[ -z "$kernel" ]]; then
  while read -r candidate; do
    version=${candidate#/boot/vmlinuz-}
    [[ -r "/lib/modules/$version/modules.dep" && -n "$(find_module "$version" vfat)" ]] || continue
    kernel=$candidate
  done < <(ls /boot/vmlinuz-* 2>/dev/null | sort -V)
fi
[[ -n "$kernel" ]] ||
  die "no /boot/vmlinuz-* with a vfat module in /lib/modules (Debian package linux-image-amd64)"
[[ -r "$kernel" ]] || die "kernel $kernel is not readable"
version=${kernel#/boot/vmlinuz-}
moddir=/lib/modules/$version
[[ -r "$moddir/modules.dep" ]] || die "$moddir/modules.dep is missing for kernel $kernel"

work=$(mktemp -d "$3/run.XXXXXX")
echo "vfat test: kernel $kernel, work folder $work"

# Initramfs: busybox, the probe, /init, and the modules for virtio disks and vfat with
# their dependencies in load order, decompressed (busybox insmod takes plain .ko).
root=$work/initramfs
mkdir -p "$root/bin" "$root/modules"
cp "$busybox" "$root/bin/busybox"
cp "$probe" "$root/probe"
cp "$script_dir/init.sh" "$root/init"
chmod 755 "$root/init" "$root/probe" "$root/bin/busybox"

declare -A loaded=()
: >"$root/modules/load.order"
add_module() {  # path relative to moddir
  local rel=$1 base
  [[ -n "${loaded[$rel]:-}" ]] && return 0
  loaded[$rel]=1
  base=$(basename "$rel")
  base=${base%.xz}; base=${base%.zst}; base=${base%.gz}
  case "$rel" in
    *.xz) xz -dc "$moddir/$rel" >"$root/modules/$base" ;;
    *.zst) zstd -qdc "$moddir/$rel" >"$root/modules/$base" ;;
    *.gz) gzip -dc "$moddir/$rel" >"$root/modules/$base" ;;
    *) cp "$moddir/$rel" "$root/modules/$base" ;;
  esac || die "cannot unpack module $moddir/$rel"
  echo "$base" >>"$root/modules/load.order"
}
for name in virtio_ring virtio virtio_pci virtio_blk fat vfat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8; do
  rel=$(find_module "$version" "$name")
  if [[ -z "$rel" ]]; then
    # Built into this kernel rather than a module.
    grep -q "/$name\\.ko" "$moddir/modules.builtin" 2>/dev/null && continue
    die "kernel $version has module $name neither as a module nor built in"
  fi
  # modules.dep lists every dependency, the one to load first last.
  read -r -a deps <<<"$(sed -n -E "s#^${rel//./\\.}:(.*)#\\1#p" "$moddir/modules.dep")"
  for ((i = ${#deps[@]} - 1; i >= 0; i--)); do add_module "${deps[i]}"; done
  add_module "$rel"
done

# The platform layer converts names from code page 936 with glibc's iconv, which even in
# a static program loads its converter (GBK.so, with the C library it needs) at run time.
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
gconv=/usr/lib/$multiarch/gconv
[[ -r "$gconv/GBK.so" ]] || die "glibc's CP936 converter $gconv/GBK.so is missing"
copy_into_root() {  # absolute host path, copied to the same path in the initramfs
  mkdir -p "$root$(dirname "$1")"
  cp -L "$1" "$root$1"
}
for f in "$gconv"/gconv-modules "$gconv"/gconv-modules.cache "$gconv"/gconv-modules.d/*.conf "$gconv/GBK.so"; do
  if [[ -e "$f" ]]; then copy_into_root "$f"; fi
done
# Each library at the path ldd names and, found by its soname, in the multiarch folder.
while read -r lib; do
  copy_into_root "$lib"
  mkdir -p "$root/lib/$multiarch"
  cp -L "$lib" "$root/lib/$multiarch/$(basename "$lib")"
done < <(ldd "$gconv/GBK.so" | grep -oE '/[^ ]+' | sort -u)
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

# The images: a fresh exam disk, and one with A:\Source already there that the VM fills.
mkfs.fat -C "$work/a.img" 1440 >/dev/null
mkfs.fat -C "$work/full.img" 1440 >/dev/null
mmd -i "$work/full.img" ::/Source

echo "vfat test: booting (TCG, up to ${timeout_s}s)"
set +e
timeout -k 10 "$timeout_s" qemu-system-x86_64 -accel tcg -machine pc -m 256M -smp 1 \
  -nodefaults -no-user-config -display none -serial stdio -no-reboot \
  -kernel "$kernel" -initrd "$work/initramfs.cpio" \
  -append "console=ttyS0 quiet panic=-1" \
  -drive "file=$work/a.img,format=raw,if=virtio" \
  -drive "file=$work/full.img,format=raw,if=virtio" \
  </dev/null 2>&1 | tr -d '\r' | tee "$work/console.log"
status=${PIPESTATUS[0]}
set -e
[[ $status -ne 124 && $status -ne 137 ]] || die "the VM did not power off within ${timeout_s}s (console: $work/console.log)"
[[ $status -eq 0 ]] || die "qemu exited with status $status (console: $work/console.log)"
grep -qx 'vfat-vm: PASS' "$work/console.log" ||
  die "the VM reported no PASS line (console: $work/console.log)"

# What mtools sees on the images the VM left behind.
host_failures=0
check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "vfat test: ok: $what"
  else
    echo "vfat test: FAIL: $what" >&2
    host_failures=$((host_failures + 1))
  fi
}
attr_letters() {  # IMAGE PATH -> the attribute letters mattrib shows, sorted
  mattrib -i "$1" "$2" | sed 's/::.*//' | tr -cd 'A-Z' | fold -w1 | LC_ALL=C sort | tr -d '\n'
}

img=$work/a.img
full=$work/full.img
printf 'Torvane KAM\r\n' >"$work/tag.expected"
# The probe's final record: "1234567890", "张 Wei" (in code page 936 on the disk), "ABC".
"$expected_record" 1234567890 '张 Wei' ABC >"$work/record.expected" ||
  die "expected_record failed"

# mdir's bare listing of a folder, one full path a line; fails when the folder is not there.
listing() { mdir -a -b -i "$1" "$2"; }
lists() {  # IMAGE FOLDER LINE-PATTERN: the folder's listing has a line matching exactly
  local names
  names=$(listing "$1" "$2") && grep -Eqx "$3" <<<"$names"
}
lacks() {  # IMAGE FOLDER LINE-PATTERN: the folder is there and no line matches
  local names
  names=$(listing "$1" "$2") && ! grep -Eiqx "$3" <<<"$names"
}
consistent() { fsck.fat -n "$1" >/dev/null; }

check "RUN.TAG carries exactly read-only, hidden and system" \
  test "$(attr_letters "$img" ::/RUN.TAG)" = HRS
check "RUN.TAG holds the 13 bytes of its line" \
  cmp "$work/tag.expected" <(mcopy -n -i "$img" ::/RUN.TAG -)
check "the root lists the folder under the name the program gave it" \
  lists "$img" ::/ '::/Source/'
check "Source lists the record under the name the program gave it" \
  lists "$img" ::/Source '::/Source/test20\.nam'
check "the login record carries only the archive attribute" \
  test "$(attr_letters "$img" ::/Source/test20.nam)" = A
check "the login record holds the expected cells" \
  cmp "$work/record.expected" <(mcopy -n -i "$img" ::/Source/test20.nam -)
check "the full disk keeps no login record" lacks "$full" ::/Source '::/Source/test20\.nam'
check "the full disk keeps no run tag" lacks "$full" ::/ '::/RUN\.TAG'
check "fsck.fat finds the exam disk image consistent" consistent "$img"
check "fsck.fat finds the full image consistent" consistent "$full"

[[ $host_failures -eq 0 ]] || die "$host_failures check(s) of the images failed (images: $work)"
rm -rf "$work"
echo "vfat test: PASS"
