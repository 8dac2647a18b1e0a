#!/usr/bin/env bash
# Runs the real-kernel checks: Debian's kernel boots in QEMU (TCG) from a small initramfs, loads
# hid, hid-generic and uhid, mounts this machine's root read-only over 9p and runs
# tests/kernel/guest-checks.sh there, where zbk-virtual-board puts simulated boards behind
# /dev/uhid and the utility meets them as /dev/hidrawN. The kernel and busybox are fetched with
# apt-get download into the build tree once, never installed.
#
#   scripts/test-kernel.sh [BUILD_DIR]     (default: build, as scripts/build.sh makes it)
#
# ZBK_KERNEL_CHECKS="NAME ..." runs only those checks (names as tests/kernel/guest-checks.sh
# prints them); ZBK_KERNEL_TEST_SECONDS limits the guest's whole run (480);
# ZBK_KERNEL_MEMORY_MB (256) and ZBK_KERNEL_CPU (max) shape the guest.
#
# Prints one line a check and "N passed, M failed"; exits 1 on any failure, a hang or a guest
# that does not come up.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(realpath "${1:-build}")
limit=${ZBK_KERNEL_TEST_SECONDS:-480}  # the whole guest run, boot included

# The libraries the fetched udevadm links, which a machine without udev may lack.
"$repo/scripts/install-packages.sh" test-kernel qemu-system-x86 xz-utils apt \
  libkmod2 libacl1 libblkid1 libcap2 libselinux1
"$repo/scripts/require-tools.sh" test-kernel qemu-system-x86_64 xz apt-get dpkg-deb realpath

for f in "$build/qt/zbk-utility" "$build/tools/virtual_board/zbk-virtual-board"; do
  [ -x "$f" ] || { echo "test-kernel: $f is missing: build the tree first (scripts/build.sh)" >&2; exit 1; }
done

cache=$build/kernel-test
mkdir -p "$cache"

# The kernel package linux-image-amd64 currently depends on; refreshed package lists when the
# machine has none yet.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
package=$(kernel_package || true)
if [ -z "$package" ]; then
  apt-get update -qq >/dev/null 2>&1 || true
  package=$(kernel_package || true)
fi
if [ -z "$package" ]; then
  # Without package lists, whatever kernel was fetched before will do.
  package=$(cat "$cache/kernel-package" 2>/dev/null || true)
  [ -n "$package" ] || { echo "test-kernel: no package lists name linux-image-amd64's kernel" >&2; exit 1; }
fi

fetch() {  # fetch PACKAGE DIR: the package unpacked in DIR, once
  local pkg=$1 dir=$2
  [ -f "$dir/.unpacked" ] && return 0
  rm -rf "$dir" "$cache/download"
  mkdir -p "$cache/download"
  echo "test-kernel: fetching $pkg"
  (cd "$cache/download" && apt-get download -q "$pkg" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  local deb
  deb=$(ls "$cache/download"/*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { echo "test-kernel: apt-get download $pkg fetched nothing" >&2; exit 1; }
  dpkg-deb -x "$deb" "$dir"
  rm -rf "$cache/download"
  touch "$dir/.unpacked"
}
fetch "$package" "$cache/$package"
fetch busybox-static "$cache/busybox-static"
# udevadm, to check the udev rules against the node the guest's kernel makes.
fetch udev "$cache/udev"
echo "$package" >"$cache/kernel-package"

kdir=$cache/$package
version=${package#linux-image-}
busybox=$cache/busybox-static/bin/busybox
[ -x "$busybox" ] || { echo "test-kernel: $busybox is missing from busybox-static" >&2; exit 1; }

# The uncompressed kernel boots through its PVH entry, seconds faster under TCG than vmlinuz.
vmlinux=$kdir/vmlinux
if [ ! -s "$vmlinux" ]; then
  vmlinuz=$kdir/boot/vmlinuz-$version
  offset=$(LC_ALL=C grep -m 1 -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -n 1 | cut -d: -f1 || true)
  [ -n "$offset" ] || { echo "test-kernel: no xz payload in $vmlinuz" >&2; exit 1; }
  # xz stops reading at the end of the kernel's stream, so tail may die of a broken pipe.
  (set +o pipefail; tail -c +$((offset + 1)) "$vmlinuz" | xz -dc --single-stream >"$vmlinux.part")
  mv "$vmlinux.part" "$vmlinux"
fi

# The initramfs: busybox, the modules in load order and an init that runs the checks.
modules=(hid hid-generic uhid virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev
  virtio_pci netfs fscache 9pnet 9pnet_virtio 9p)
initrd=$cache/initramfs
rm -rf "$initrd"
mkdir -p "$initrd"/{bin,dev,proc,sys,host,modules}
cp "$busybox" "$initrd/bin/busybox"
for applet in $("$busybox" --list); do
  # The list holds busybox itself: linking it would replace the binary with a link to itself.
  [ "$applet" = busybox ] || ln -s busybox "$initrd/bin/$applet"
done
for m in "${modules[@]}"; do
  ko=$(find "$kdir/lib/modules/$version" -name "$m.ko*" | head -n 1)
  [ -n "$ko" ] || { echo "test-kernel: module $m is not in $package" >&2; exit 1; }
  case $ko in
    *.xz) xz -dc "$ko" >"$initrd/modules/$m.ko" ;;
    *) cp "$ko" "$initrd/modules/$m.ko" ;;
  esac
done
cat >"$initrd/init" <<INIT
#!/bin/sh
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
# Nothing loads modules on demand here: each goes in after the ones it needs.
for m in ${modules[*]}; do
  insmod /modules/\$m.ko || echo "zbk-guest: insmod \$m failed"
done
if mount -t 9p -o trans=virtio,version=9p2000.L,ro hostroot /host; then
  mount -t proc proc /host/proc
  mount -t sysfs sys /host/sys
  mount -t devtmpfs dev /host/dev
  ln -s /proc/self/fd /host/dev/fd
  ln -s /proc/self/fd/0 /host/dev/stdin
  ln -s /proc/self/fd/1 /host/dev/stdout
  ln -s /proc/self/fd/2 /host/dev/stderr
  mount -t tmpfs run /host/run
  mount -t tmpfs tmp /host/tmp
  echo "zbk-guest: up after \$(cut -d' ' -f1 /proc/uptime) s"
  chroot /host /bin/bash "$repo/tests/kernel/guest-checks.sh" "$build" ${ZBK_KERNEL_CHECKS:-}
  echo "zbk-guest: checks ended with status \$?"
else
  echo "zbk-guest: the host's root could not be mounted"
fi
poweroff -f
INIT
chmod 755 "$initrd/init"
(cd "$initrd" && find . | "$busybox" cpio -o -H newc 2>/dev/null) >"$cache/initramfs.cpio"

log=$cache/guest.log
echo "test-kernel: booting $package under QEMU (TCG), at most $limit s"
start=$(date +%s.%N)
set +e
timeout --kill-after=10 "$limit" qemu-system-x86_64 -accel tcg -cpu "${ZBK_KERNEL_CPU:-max}" -m "${ZBK_KERNEL_MEMORY_MB:-256}" -smp 1 \
  -nographic -nodefaults -serial stdio -no-reboot \
  -kernel "$vmlinux" -initrd "$cache/initramfs.cpio" \
  -append "console=ttyS0 panic=-1 rdinit=/init quiet" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  </dev/null 2>&1 | tr -d '\r' | tee "$log"
status=${PIPESTATUS[0]}
set -e
end=$(date +%s.%N)
echo "test-kernel: guest ran $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"

if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "test-kernel: the guest did not finish within $limit s" >&2
  exit 1
fi
grep -q 'zbk-guest: up after' "$log" || { echo "test-kernel: the guest did not come up" >&2; exit 1; }
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
[ -n "$summary" ] || { echo "test-kernel: the checks did not finish" >&2; exit 1; }
read -r passed _ failed _ <<<"$summary"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ] || exit 1
