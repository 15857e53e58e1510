#!/usr/bin/env bash
# Prints the cached prefix of the cross-compiled Windows dependencies of one
# architecture (x86_64, the default, or i686). The prefix name hashes
# everything that decides its contents (the build recipe, the toolchain files
# and the compiler's version), so a change to any of them builds a fresh
# prefix instead of reusing a stale one.
set -euo pipefail
arch="${1:-x86_64}"
case "$arch" in
  x86_64 | i686) ;;
  *) echo "deps-prefix: unknown architecture $arch (x86_64 or i686)" >&2; exit 2 ;;
esac
if [[ -n "${NORVIX_DEPS_PREFIX:-}" ]]; then
  echo "$NORVIX_DEPS_PREFIX/$arch"
  exit 0
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
hash="$({
  cat "$root/scripts/deps-windows.sh" "$root/cmake/mingw-w64-common.cmake" \
    "$root/cmake/mingw-w64-$arch.cmake"
  "$arch-w64-mingw32-g++-posix" --version 2>/dev/null | head -n1 || true
} | sha256sum | cut -c1-12)"
echo "${XDG_CACHE_HOME:-$HOME/.cache}/norvix-deps/$arch-$hash"
