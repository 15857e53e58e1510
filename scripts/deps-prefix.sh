#!/usr/bin/env bash
# Prints the cached prefix of the cross-compiled Windows dependencies. The
# prefix name hashes everything that decides its contents (the build recipe,
# the toolchain file and the compiler's version), so a change to any of them
# builds a fresh prefix instead of reusing a stale one.
set -euo pipefail
if [[ -n "${NORVIX_DEPS_PREFIX:-}" ]]; then
  echo "$NORVIX_DEPS_PREFIX"
  exit 0
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
hash="$({
  cat "$root/scripts/deps-windows.sh" "$root/cmake/mingw-w64-x86_64.cmake"
  x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -n1 || true
} | sha256sum | cut -c1-12)"
echo "${XDG_CACHE_HOME:-$HOME/.cache}/norvix-deps/$hash"
