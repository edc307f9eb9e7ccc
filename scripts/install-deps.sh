#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that one everyday command needs, when any is missing:
#   install-deps.sh run       build and start the program (the default)
#   install-deps.sh test      build and run every test (unit, widget, end-to-end under Xvfb, package, style)
#   install-deps.sh bench     build and run the benchmarks
#   install-deps.sh package   build the Debian package
#   install-deps.sh debian13  build and test on Debian 13 in a root of its own (make test-debian13)
#   install-deps.sh windows   cross-build for Windows (make windows); windows-test also runs it (make test-windows)
#   install-deps.sh web       build for the browser in a Debian 13 root (make web); web-root is what that root holds,
#                             web-test what the page's checks in browsers need
#   install-deps.sh all       everything above that this machine runs (web-root is installed inside the root)
set -euo pipefail

# The program alone: compiler, CMake, Qt Widgets, libjpeg, the X platform plugin, a font, Qt's German texts.
run_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  libjpeg62-turbo-dev
  fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
)
# A real X screen and the tools that drive and photograph it.
screen_packages=(xvfb xauth xdotool imagemagick x11-utils libx11-dev)
# The desktops the window is tested under besides openbox: GNOME's and KDE's window managers on X11 (KDE's with its
# usual window decoration), and a Wayland compositor with Qt's Wayland plugin.
desktop_packages=(mutter kwin-x11 kwin-style-breeze weston qt6-wayland)
package_packages=(dpkg-dev file lintian man-db desktop-file-utils appstream)
test_packages=(
  libgtest-dev libgmock-dev
  "${screen_packages[@]}" xclip valgrind openbox wmctrl locales "${desktop_packages[@]}"
  libatspi2.0-dev at-spi2-core dbus-bin dbus-daemon
  # The screen reader that the measurement by ear is checked with, its speech service and its Python bindings.
  orca speech-dispatcher python3-pyatspi
  "${package_packages[@]}"
  clang-format clang-tidy
)
# The start-up benchmark also starts the program as under a desktop, with a session bus and the accessibility bus.
bench_packages=(libbenchmark-dev "${screen_packages[@]}" at-spi2-core dbus-daemon)
# The Windows build (make windows): MinGW-w64's posix-thread compilers, the tools that cross-build Qt and libjpeg
# from their source packages, GoogleTest's source, Wine to run what is built, the MSI maker; the tests add the screen.
windows_packages=(
  g++-mingw-w64-x86-64-posix ninja-build nasm dpkg-dev patch googletest wine wine64 msitools wixl zip unzip
  qt6-translations-l10n
)
windows_test_packages=("${windows_packages[@]}" "${screen_packages[@]}" openbox)
# The Debian 13 check (make test-debian13) makes its root with debootstrap.
debian13_packages=(debootstrap)
# The browser build (make web) works in a Debian 13 root of its own, made with debootstrap; in that root, Debian's
# emscripten, the host Qt tools of the Qt version that is built for the browser, and the tools that fetch and build
# Qt and libjpeg-turbo from their source packages (the root also gets the program's packages, for the fonts).
web_packages=(debootstrap)
web_root_packages=(emscripten qt6-base-dev qt6-base-dev-tools ninja-build dpkg-dev patch xz-utils)
# The page's checks: headless Chromium through its WebDriver, WebKitGTK's WebDriver under Xvfb, headless Firefox
# through its own WebDriver BiDi endpoint (a WebSocket). GoogleTest's source for the model's tests under Node.
web_test_packages=("${web_packages[@]}" chromium chromium-driver webkit2gtk-driver python3-selenium python3-pil
  firefox-esr python3-websocket "${screen_packages[@]}" googletest)

what=${1:-run}
packages=("${run_packages[@]}")
case "$what" in
  run) ;;
  test) packages+=("${test_packages[@]}") ;;
  bench) packages+=("${bench_packages[@]}") ;;
  package) packages+=("${package_packages[@]}") ;;
  debian13) packages+=("${debian13_packages[@]}") ;;
  windows) packages+=("${windows_packages[@]}") ;;
  windows-test) packages+=("${windows_test_packages[@]}") ;;
  web) packages+=("${web_packages[@]}") ;;
  web-root) packages+=("${web_root_packages[@]}") ;;
  web-test) packages+=("${web_test_packages[@]}") ;;
  # Everything this machine runs; web-root is what the browser build's Debian 13 root installs inside itself.
  all)
    packages+=("${test_packages[@]}" "${bench_packages[@]}" "${debian13_packages[@]}" "${windows_test_packages[@]}"
      "${web_packages[@]}" "${web_test_packages[@]}")
    ;;
  *) echo "usage: $0 [run|test|bench|package|debian13|windows|windows-test|web|web-root|web-test|all]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number texts follow the user's locale; the tests run the program under these two.
if [ "$what" = test ] || [ "$what" = all ]; then
  need_locales=()
  for l in de_DE.UTF-8 en_US.UTF-8; do
    locale -a 2>/dev/null | grep -qi "^${l%%.*}\.utf-\?8$" || need_locales+=("$l")
  done
  if [ ${#need_locales[@]} -gt 0 ]; then
    for l in "${need_locales[@]}"; do
      $sudo sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen
      grep -q "^${l} UTF-8" /etc/locale.gen || echo "${l} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen >/dev/null
  fi
fi
