#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it installs them with apt-get; otherwise it names them and fails.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev python3
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    g++-mingw-w64-x86-64 wine64 wine xvfb xauth imagemagick
    g++-aarch64-linux-gnu qemu-user
    tmux valgrind time man-db dpkg-dev dpkg-repack file patch mandoc cmark-gfm
    git vim pre-commit
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing Debian packages: ${missing[*]}" >&2
    echo "install-deps: run as root, or: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q </dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
