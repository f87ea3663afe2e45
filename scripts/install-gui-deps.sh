#!/usr/bin/env bash
# Installs, from Debian's archive, what the GUI tests and the GUI start benchmark need on
# top of scripts/install-deps.sh: GTK 3 to build the window, a virtual X server with a
# small window manager, a D-Bus session and the accessibility bus, the AT-SPI bindings
# the tests read the window through, the X tools that send keys and read titles,
# geometry, icons, the clipboard and pixels, hyperfine, and a German locale (its decimal
# comma must never reach the numbers the program writes).
# Does nothing when everything is already there.
set -euo pipefail
packages=(libgtk-3-dev libatspi2.0-dev xvfb openbox dbus-x11 at-spi2-core python3-pyatspi
          python3-dogtail python3-gi xdotool xclip wmctrl imagemagick x11-utils hyperfine
          locales)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi

# `locale -a` spells it de_DE.utf8.
if ! locale -a 2>/dev/null | grep -qx 'de_DE\.utf8'; then
  $sudo_cmd sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen ||
    echo 'de_DE.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  $sudo_cmd locale-gen
fi
