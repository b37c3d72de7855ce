#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools qtmultimedia5-dev qttools5-dev-tools libqt5svg5-dev
  libtgowt-dev libpulse-dev
  # CI's lock-rule check only (scripts/threadcheck.sh): clang's thread-safety analysis
  clang
  # the linker of every program (CMakeLists.txt)
  lld
  liblua5.2-dev lua5.2 lua-socket lua-socket-dev
  libcrypto++-dev libcjson-dev zlib1g-dev libquazip5-dev libqrencode-dev
  fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-cryptography
  # tests only: an outside reader and writer of workbooks (tests/support/workbooks.py)
  python3-openpyxl
  unzip xvfb xauth
  # tests only: xwininfo finds the program's window on the test display
  x11-utils
  poppler-utils
  # tests only: zbarimg reads the QR-code pictures back
  zbar-tools
  # tests and the demo's headless mode only: xdotool types and clicks into the window on the
  # test display, imagemagick's import takes its screenshots, and the DejaVu fonts give the
  # window the same texts everywhere
  xdotool imagemagick fonts-dejavu-core
  # tests only: the chat tests run in a time zone of their own (Asia/Kolkata)
  tzdata
  # tests only: a private sound server per client (pactl, paplay, parec), and the sounds the
  # real-audio checks make and measure
  pulseaudio pulseaudio-utils sox espeak-ng
  # dropped documents: mupdf's mutool measures and draws PDF, XPS and CBZ pages, headless
  # LibreOffice turns office files into PDF (no display needed)
  mupdf-tools
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui libreoffice-draw-nogui
  # tests only: the program check's clipboard owner
  xclip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
