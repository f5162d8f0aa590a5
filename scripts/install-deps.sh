#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need; does nothing when all are there.
set -euo pipefail
packages=(
  cmake ninja-build g++ make pkg-config
  clang libclang-rt-dev lld
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsleef-dev
  xvfb xauth fonts-dejavu-core xdotool libxcb1-dev
  e2fsprogs  # mke2fs: the file writer's tests mount ext2 and ext4 disk images
  btrfs-progs  # mkfs.btrfs: and btrfs ones
  xfsprogs  # mkfs.xfs: and XFS ones, where files share blocks
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
