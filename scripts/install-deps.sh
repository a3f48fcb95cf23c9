#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: when all packages are present it only checks and returns.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config ccache
  # user interface, printing, sockets
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev libxcb1-dev fonts-dejavu-core
  # storage
  libsqlite3-dev sqlite3
  # imaging and OCR
  libleptonica-dev libtiff-dev libtesseract-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-nld
  tesseract-ocr-deu tesseract-ocr-fra tesseract-ocr-ita tesseract-ocr-spa
  # scanning
  libsane-dev sane-utils
  # tests and benchmarks (libjpeg: JPEGs of a chosen scan script for the imaging tests)
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-dev xvfb xauth poppler-utils xdg-utils
  desktop-file-utils
  imagemagick xdotool x11-utils openbox
  # a public corpus of broken images for the imaging tests
  gdk-pixbuf-tests
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
