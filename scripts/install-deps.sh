#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -eu
PKGS="build-essential cmake ninja-build pkg-config libsdl2-dev libsdl2-image-dev libgl1-mesa-dri
libegl-mesa0 libegl-dev libgl-dev libopenal-dev libalut-dev libbox2d-dev libcurl4-openssl-dev
libjson-c-dev libpng-dev zlib1g-dev libmpg123-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format
libimgui-dev"
if [ "${1:-}" = "--fuzz" ]; then
  PKGS="$PKGS clang-14 libclang-rt-14-dev"
fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = "0" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || true
  apt-get install -y -q $missing
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
