# The safety machine of run-staff-vm-test.sh, sourced by it (the guest's side is
# staff-safety.sh): prepare erases only the stick it holds and showed. Beside a fixed
# virtio disk, three USB sticks are there from the start (one mounted through a loop
# device, one mounted in another mount namespace, one held while the question waits) and
# a fourth is plugged through QMP, then pulled while prepare asks about it, and a disk
# that is not removable is plugged in its place. Afterwards every disk but the held stick
# is byte for byte what it was.
#
# Uses run-staff-vm-test.sh's die, mib, usb, check, work, script_dir and timeout_s.

safety_add_to_root() {  # after vm_root_begin
  cp "$script_dir/staff-safety.sh" "$vm_root/staff-safety.sh"
  vm_add_modules loop
}

safety_images() {
  local name size label
  # Each disk a size of its own, so that the guest tells them apart.
  while read -r name size label; do
    mib "$work/safety-$name.img" "$size"
    mkfs.fat -n "$label" "$work/safety-$name.img" >/dev/null
  done <<'DISKS'
fixed 24 SYSTEM
loop 72 LOOPED
ns 88 ELSEWHERE
held 68 OLD
swap 104 SWAPPED
other 44 OTHER
DISKS
  for name in fixed loop ns swap other; do
    echo "a file the stick must keep" >"$work/safety-$name.txt"
    mcopy -i "$work/safety-$name.img" "$work/safety-$name.txt" ::/KEEP.TXT
    sha256sum <"$work/safety-$name.img" >"$work/safety-$name.sum"
  done
}

# Runs in a subshell of its own beside the other machines.
safety_drive() {
  # shellcheck disable=SC2046
  vm_start safety "$work" "$work/initramfs.cpio" exam_boot=safety "$timeout_s" \
    -device qemu-xhci,id=xhci \
    -drive "file=$work/safety-fixed.img,format=raw,if=virtio,cache=writeback" \
    $(usb loopstick "$work/safety-loop.img") $(usb nsstick "$work/safety-ns.img") \
    $(usb heldstick "$work/safety-held.img")
  vm_expect safety ready "$timeout_s"
  vm_plug safety swapstick "$work/safety-swap.img"
  vm_expect safety 'asking: sd[a-z]+' "$timeout_s"
  vm_pull safety swapstick
  vm_expect safety 'gone: sd[a-z]+'
  python3 "$vm_lib_dir/qmp.py" "$work/safety.qmp" plug --fixed other "$work/safety-other.img" ||
    die "VM safety: cannot plug the fixed disk"
  vm_tell safety plugged
  vm_expect safety done "$timeout_s"
  vm_end safety "safety (limit ${timeout_s}s)"
}

safety_checks() {
  local name
  unchanged() { sha256sum <"$work/safety-$1.img" | cmp -s - "$work/safety-$1.sum"; }
  for name in fixed loop ns swap other; do
    check "safety: the $name disk is byte for byte what it was" unchanged "$name"
  done
  check "safety: the held stick is labelled EXAMDISK and clean" \
    test "$(label_of "$work/safety-held.img")" = EXAMDISK
  check "safety: fsck.fat finds the held stick clean" fsck.fat -n "$work/safety-held.img"
  check "safety: the held stick holds an empty A:\\Source" empty_source "$work/safety-held.img"
}
