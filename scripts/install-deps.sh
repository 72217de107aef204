#!/usr/bin/env bash
# Installs the Debian packages Kivo needs to build, test and run. Installs only what is missing.
set -euo pipefail

PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqcustomplot-dev libpugixml-dev libeigen3-dev
          libxlsxwriter-dev libsodium-dev zlib1g-dev libjpeg62-turbo-dev xvfb xauth fonts-dejavu-core
          poppler-utils unzip clang-format python3 python3-dbfread python3-openpyxl git
          lld # links the test programs several times faster than the default linker
          libgsl-dev) # libgsl-dev: only the benchmark that compares the curve fits with GSL links it

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt run (unattended upgrades on a fresh machine) may hold the lock for a while.
APT_WAIT=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${APT_WAIT[@]}" update
$SUDO apt-get "${APT_WAIT[@]}" install -y --no-install-recommends "${missing[@]}"
