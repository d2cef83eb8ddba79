#!/usr/bin/env bash
# Installs what building, testing and running need on Debian 12 (only what is missing).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-pdf-dev qt6-image-formats-plugins
  # The faces of the twelve languages: DejaVu for Latin, Cyrillic and Arabic letters, Noto CJK
  # for Chinese, Japanese and Korean.
  fonts-dejavu-core fonts-noto-cjk
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  gstreamer1.0-libav
  libplist-dev libjsoncpp-dev zlib1g-dev libudev-dev libblkid-dev libraw-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  ntfs-3g dosfstools mtools exfatprogs exfat-fuse
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
