#!/usr/bin/env bash
# Installs, from Debian's archive, what the windowed program needs: GTK 3 to build and run
# it, the font its page is drawn in, and a virtual X server with a screenshot tool for a
# machine without a display. Does nothing when everything is already there.
set -euo pipefail
packages=(libgtk-3-dev pkg-config fonts-dejavu-core adwaita-icon-theme xvfb x11-utils xdotool imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
