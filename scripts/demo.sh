#!/usr/bin/env bash
# Walks the product as far as it exists, under Wine: the stand-in host,
# TarvoTest with the start-up handshake, and the customer's identification
# against the reference speed-test server on loopback. Screenshots and a
# summary land in build/demo/; then the customer's whole path through the
# tester's window, every page pictured in build/demo/window/. Then the release is built (package.sh, with
# the test key) and its update package installed (demo_update_walk.py): the
# release's update.exe over an older installation, the package with its
# signature from the reference update service, the host started with
# "Jovanta". Uses $DISPLAY when set, else a private Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
# shellcheck source=wine-env.sh
source scripts/wine-env.sh
trap norvix_wine_stop EXIT
norvix_wine_start

# The shipping build: 32-bit.
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86
export NORVIX_WINDOWS_BUILD="$root/build/windows-x86"

python3 scripts/demo_walk.py
# The customer's path through the tester's pages (build/demo/window/).
python3 scripts/demo_window_walk.py
# The speed-up plug-in's panel inside the stand-in host.
python3 scripts/demo_plugin_walk.py
bash scripts/package.sh
python3 scripts/demo_update_walk.py
