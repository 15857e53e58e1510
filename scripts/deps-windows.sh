#!/usr/bin/env bash
# Cross-compiles the Windows dependencies (zlib + minizip, pugixml, JsonCpp,
# log4cplus, libsodium, GoogleTest/GoogleMock) from Debian's source packages into a cached
# prefix of one architecture: "deps-windows.sh [x86_64|i686]" (default x86_64).
# Does nothing when the prefix is already complete.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="${1:-x86_64}"
prefix="$(bash "$root/scripts/deps-prefix.sh" "$arch")"
stamp="$prefix/.complete"
if [[ -f "$stamp" ]]; then
  echo "deps-windows: using $prefix"
  exit 0
fi

toolchain="$root/cmake/mingw-w64-$arch.cmake"
triple="$arch-w64-mingw32"
work="$(mktemp -d "${TMPDIR:-/tmp}/norvix-deps.XXXXXX")"
trap 'rm -rf "$work"' EXIT
jobs="$(nproc)"

# apt-get source needs deb-src entries; derive them from the machine's own
# configured Debian sources when none are configured.
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local added=0
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/norvix-deb-src.sources
    added=1
  elif [[ -f /etc/apt/sources.list ]]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' \
      >/etc/apt/sources.list.d/norvix-deb-src.list
    added=1
  fi
  if [[ $added == 0 ]]; then
    echo "deps-windows: no Debian source configured" >&2
    exit 1
  fi
  apt-get update -qq
}

fetch() { # fetch <source package> -> prints the unpacked directory
  # The newest version listed may sit on a mirror that no longer serves it
  # (security updates move), so every listed version is tried, newest first.
  local pkg="$1" dir="$work/src/$1" v
  mkdir -p "$dir"
  for v in "" $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -urV); do
    rm -rf "${dir:?}"/*
    if (cd "$dir" && apt-get source -qq "$pkg${v:+=$v}" >/dev/null 2>&1); then
      find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
      return
    fi
  done
  echo "deps-windows: apt-get source $pkg failed" >&2
  exit 1
}

cmake_build() { # cmake_build <name> <source dir> [cmake args...]
  local name="$1" src="$2"
  shift 2
  cmake -S "$src" -B "$work/build/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$work/$name.configure.log" 2>&1 ||
    { cat "$work/$name.configure.log" >&2; exit 1; }
  cmake --build "$work/build/$name" -j "$jobs" >"$work/$name.build.log" 2>&1 ||
    { tail -50 "$work/$name.build.log" >&2; exit 1; }
  cmake --install "$work/build/$name" >/dev/null
}

ensure_deb_src
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"

echo "deps-windows ($arch): zlib + minizip"
# Compiled directly: Debian's repacked zlib source lacks the win32/ resources
# that zlib's own CMake build insists on.
zsrc="$(fetch zlib)"
mkdir -p "$work/zlib" "$prefix/include/minizip"
cc=("$triple-gcc-posix" -O2 -DUNICODE -D_UNICODE)
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
  inffast inflate inftrees trees uncompr zutil; do
  "${cc[@]}" -I"$zsrc" -c "$zsrc/$f.c" -o "$work/zlib/$f.o"
done
"$triple-gcc-ar-posix" rcs "$prefix/lib/libz.a" "$work"/zlib/*.o
cp "$zsrc"/{zlib.h,zconf.h} "$prefix/include/"
mini="$zsrc/contrib/minizip"
for f in ioapi unzip zip iowin32; do
  "${cc[@]}" -I"$prefix/include" -c "$mini/$f.c" -o "$work/zlib/mz_$f.o"
done
"$triple-gcc-ar-posix" rcs "$prefix/lib/libminizip.a" "$work"/zlib/mz_*.o
cp "$mini"/{ioapi.h,unzip.h,zip.h,iowin32.h,crypt.h} "$prefix/include/minizip/"

echo "deps-windows ($arch): pugixml"
src="$(fetch pugixml)"
cmake_build pugixml "$src" -DPUGIXML_BUILD_TESTS=OFF

echo "deps-windows ($arch): jsoncpp"
src="$(fetch libjsoncpp)"
cmake_build jsoncpp "$src" -DJSONCPP_WITH_TESTS=OFF \
  -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF \
  -DJSONCPP_WITH_CMAKE_PACKAGE=ON -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF

echo "deps-windows ($arch): log4cplus (Unicode)"
src="$(fetch log4cplus)"
cmake_build log4cplus "$src" -DUNICODE=ON -DLOG4CPLUS_BUILD_TESTING=OFF \
  -DLOG4CPLUS_BUILD_LOGGINGSERVER=OFF -DWITH_UNIT_TESTS=OFF -DLOG4CPLUS_ENABLE_DECORATED_LIBRARY_NAME=OFF

echo "deps-windows ($arch): libsodium"
# Autotools: static only; no stack protector, whose MinGW runtime (libssp)
# the programs do not link.
src="$(fetch libsodium)"
(cd "$src" && autoreconf -fi >"$work/libsodium.autoreconf.log" 2>&1) ||
  { tail -40 "$work/libsodium.autoreconf.log" >&2; exit 1; }
mkdir -p "$work/build/libsodium"
(cd "$work/build/libsodium" &&
  "$src/configure" --host="$triple" --prefix="$prefix" --disable-shared --enable-static \
    --disable-ssp --disable-dependency-tracking CC="$triple-gcc-posix" \
    AR="$triple-gcc-ar-posix" RANLIB="$triple-gcc-ranlib-posix" CFLAGS="-O2" \
    >"$work/libsodium.configure.log" 2>&1 ||
  { tail -40 "$work/libsodium.configure.log" >&2; exit 1; }
  make -j "$jobs" >"$work/libsodium.build.log" 2>&1 ||
  { tail -50 "$work/libsodium.build.log" >&2; exit 1; }
  make install >/dev/null)

echo "deps-windows ($arch): googletest"
cmake_build googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF

touch "$stamp"
echo "deps-windows: built $prefix"
