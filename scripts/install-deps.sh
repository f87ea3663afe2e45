#!/usr/bin/env bash
# Installs, from Debian's archive, what Quorvalen needs. Does nothing when everything is
# already there.
#
#   scripts/install-deps.sh run      what building and running the program needs
#   scripts/install-deps.sh package  that, and what building its Debian package needs
#   scripts/install-deps.sh test     all that, and what the tests, benchmarks, fuzzing and
#                                    memcheck need besides
set -euo pipefail

# Building and running: the compiler and CMake, Python for the resource script reader,
# GTK 3 and the page's font for the window, cairo and pango for quorvalen-report's
# figures, nlohmann-json for its JSON, libpng, libtiff and Eigen for quorvalen-measure's
# images and flow systems, and for a machine without a display a virtual X server with the
# tools that find the window and take its screenshot.
run_packages=(cmake g++ make python3 pkg-config libgtk-3-dev fonts-dejavu-core adwaita-icon-theme
              libcairo2-dev libpango1.0-dev nlohmann-json3-dev libpng-dev libtiff-dev libeigen3-dev xvfb x11-utils xdotool imagemagick)
# Besides: GoogleTest, Google Benchmark, clang with libFuzzer and valgrind; scipy and PIL
# for the lumen benchmark's peer; for the window
# tests a window manager, a session bus, the accessibility bus and its Python bindings, the
# clipboard and window tools and a German locale; for the installation tests the desktop
# entry, metadata and package checkers and debhelper.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev valgrind python3-scipy python3-pil
               openbox dbus-x11 at-spi2-core libatspi2.0-dev python3-pyatspi python3-dogtail python3-gi xclip wmctrl
               locales hyperfine desktop-file-utils appstream man-db)
# For the Debian package: debhelper and its tools, and lintian to check the result.
package_packages=(build-essential debhelper dpkg-dev fakeroot lintian)

case ${1:-} in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|package|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi

# The window tests run the program under a German locale too (a decimal comma).
if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  $sudo_cmd locale-gen >/dev/null
fi
