#!/usr/bin/env bash
# Installs every Debian package that Pelicardia's build, tests and run need.
# Safe to run again: it calls apt only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git clang-format python3
    libsdl2-dev libfreetype-dev libfontconfig-dev libicu-dev libpugixml-dev
    libsqlite3-dev sqlite3 libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev librsvg2-bin
    libphonenumber-dev libharfbuzz-dev libharfbuzz-bin fontconfig
    fonts-dejavu-core fonts-noto-cjk fonts-noto-ui-core fonts-symbola
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xdotool xauth khard vdirsyncer gir1.2-gom-1.0 python3-gi desktop-file-utils
    xdg-utils radicale libqrencode-dev zbar-tools libglib2.0-dev dbus-daemon
    clang libclang-rt-dev
    evolution-data-server libebook1.2-dev dbus
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
