#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine (idempotent), then
# builds the Windows dependency prefix (a no-op when it is complete).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  # native build and tests
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev
  zlib1g-dev libminizip-dev libpugixml-dev libjsoncpp-dev liblog4cplus-dev libutfcpp-dev
  libsodium-dev
  # Windows cross-build (posix thread model): 32-bit (the shipping build) and 64-bit
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  mingw-w64-i686-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev
  # Debian source packages of the Windows dependencies (libsodium's has no
  # generated configure script)
  dpkg-dev autoconf automake libtool
  # running the programs: Wine, a headless display, CJK fonts
  # (wine32 runs the 32-bit programs in the same 64-bit prefix)
  wine wine64 wine32:i386 xvfb x11-utils xauth fontconfig fonts-wqy-microhei fonts-wqy-zenhei
  # tools the scripts use (iconv comes with libc-bin); the programs'
  # Authenticode signatures (scripts/codesign.py)
  python3 procps openssl osslsigncode
)

# The 32-bit Wine comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture for the 32-bit Wine"
  dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  [[ -z "$p" ]] && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

bash "$root/scripts/deps-windows.sh" i686
bash "$root/scripts/deps-windows.sh" x86_64
