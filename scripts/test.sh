#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test through
# ctest: the portable cores natively (sanitizers on), then everything
# cross-compiled, with the Windows tests under Wine. Exits non-zero on any
# failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

# shellcheck source=wine-env.sh
source scripts/wine-env.sh
trap norvix_wine_stop EXIT
norvix_wine_start

cmake --preset native >/dev/null
cmake --build --preset native
# The shipping 32-bit build and the 64-bit build beside it.
for preset in windows-x86 windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

mkdir -p build
status=0
# Configuring again must leave the build up to date: generated files are
# written only when their content changes, so nothing is compiled or linked
# again. (A dry run cannot tell: the check of the globbed skin directories
# always runs and may re-run CMake, so the build itself is run.)
cmake --preset windows-x86 >/dev/null
rebuilt="$(ninja -C build/windows-x86 | grep -E '(Building|Linking|Generating|Packing) ' || true)"
if [[ -n "$rebuilt" ]]; then
  echo "test.sh: configuring again left work for the build:" >&2
  head -20 <<<"$rebuilt" >&2
  status=1
fi
# The native tests share nothing (ephemeral ports, files of their own) and
# the fuzzers keep a core busy each: two at a time.
ctest --preset native -j2 2>&1 | tee build/ctest-native.log || status=1
# Every Windows test on the 32-bit build; on the 64-bit build the unit tests
# and one end-to-end smoke test of each program.
ctest --preset windows-x86 2>&1 | tee build/ctest-windows-x86.log || status=1
ctest --preset windows 2>&1 | tee build/ctest-windows.log || status=1

# The slowest entries of the three runs, then one closing line over them.
python3 - build/ctest-native.log build/ctest-windows-x86.log build/ctest-windows.log <<'PY'
import re, sys
passed = failed = 0
timed = []
for path in sys.argv[1:]:
    text = open(path).read()
    run = path.split("ctest-")[-1].removesuffix(".log")
    for name, secs in re.findall(r"Test +#\d+: (\S+) .*?([\d.]+) sec$", text, re.M):
        timed.append((float(secs), f"{run}: {name}"))
    m = re.search(r"(\d+)% tests passed, (\d+) tests? failed out of (\d+)", text)
    if m:
        failed += int(m.group(2))
        passed += int(m.group(3)) - int(m.group(2))
print("slowest ctest entries:")
for secs, name in sorted(timed, reverse=True)[:15]:
    print(f"  {secs:8.1f} s  {name}")
print(f"ctest: {passed} passed, {failed} failed")
PY
exit "$status"
