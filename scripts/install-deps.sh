#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config juce-modules-source ccache clang libclang-rt-14-dev lld
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libfreetype-dev libcurl4-gnutls-dev
    libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    xvfb xauth xdotool fonts-dejavu-core ffmpeg fluid-soundfont-gm hydrogen-drumkits python3
    libfluidsynth-dev mda-lv2 x42-plugins lsp-plugins-lv2 espeak-ng xdg-utils
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
