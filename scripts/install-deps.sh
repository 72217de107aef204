#!/usr/bin/env bash
# Installs the Debian packages Kivo needs to build, test and run. Installs only what is missing.
set -euo pipefail

PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqcustomplot-dev libpugixml-dev libeigen3-dev
          libxlsxwriter-dev libsodium-dev zlib1g-dev libjpeg62-turbo-dev xvfb xauth fonts-dejavu-core
          poppler-utils unzip clang-format python3 python3-dbfread python3-openpyxl git
          lld # links the test programs several times faster than the default linker
          locales # the tests of exports under a decimal-comma locale need de_DE.UTF-8 generated
          libgsl-dev # libgsl-dev: only the benchmark that compares the curve fits with GSL links it
          libxtst-dev libxdamage-dev openbox # the window benchmark's clicks and screen on Xvfb, its window manager
          python3-xlib) # scripts/real-window.py's clicks and screen

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # Another apt run (unattended upgrades on a fresh machine) may hold the lock for a while.
    APT_WAIT=(-o DPkg::Lock::Timeout=600)
    $SUDO apt-get "${APT_WAIT[@]}" update
    $SUDO apt-get "${APT_WAIT[@]}" install -y --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, generated once.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null \
        || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen > /dev/null
    $SUDO locale-gen
fi
