#!/usr/bin/env bash
# Download throughput of the tester's HTTP transport against native curl.
# Builds the windows preset, starts the reference server on 127.0.0.1 and,
# for 1, 4 and 8 connections, runs bench/transport_throughput.exe under Wine
# (WinHTTP, then WinINet), the same downloads as bare loops on the stack
# alone (--bare: the ceiling on this system), and then as many parallel curl
# downloads of the same endless URL for the same time. Prints a table and writes it to
# build/bench/transport_throughput.txt.
#
# Environment: BENCH_PRESET (default windows, the 64-bit build; windows-x86
# for the 32-bit shipping build), NORVIX_BUILD_DIR (default build/PRESET), NORVIX_WINEPREFIX
# (see wine-env.sh), BENCH_SECONDS (default 10), BENCH_CONNECTIONS (default
# "1 4 8"), BENCH_WININET=0 to skip the WinINet runs, BENCH_JOBS (default 2).
#
# Then the LAN scan benchmark (bench/lan_scan.exe, a scripted prober, no
# network): for each answer time T in BENCH_LAN_DELAYS (default "500 1000
# 3000" ms), BENCH_LAN_RUNS runs (default 3); the JSON lines are written to
# build/bench/lan_scan.txt. BENCH_TRANSPORT=0 skips the transport runs.
#
# Then the download test's accuracy (bench/download_accuracy.py, ChainRunner
# against rate-limited loopback nodes), written to
# build/bench/download_accuracy.txt; BENCH_DOWNLOAD=0 skips it.
#
# Then the plug-in's start and release (bench/plugin_start.exe), written to
# build/bench/plugin_start.txt; BENCH_PLUGIN=0 skips it.
#
# Then the result submission's body at the caps (bench/result_submission.exe,
# 600 s × 256 connections, no network), written to
# build/bench/result_submission.txt; BENCH_RESULT=0 skips it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

preset="${BENCH_PRESET:-windows}"
build_dir="${NORVIX_BUILD_DIR:-build/$preset}"
seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-1 4 8}"
with_wininet="${BENCH_WININET:-1}"
out_dir="$root/build/bench"
mkdir -p "$out_dir"
: >"$out_dir/transport_throughput.log"

# shellcheck source=wine-env.sh
source scripts/wine-env.sh
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  norvix_wine_stop
}
trap cleanup EXIT
norvix_wine_start

cmake --preset "$preset" -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "${BENCH_JOBS:-2}"
exe="$build_dir/bench/transport_throughput.exe"

port_file="$out_dir/refserver.port"
rm -f "$port_file"
PYTHONPATH="$root/tools/refserver" python3 -m refserver --port-file "$port_file" \
  --services speedtest,testnode --record "$out_dir/refserver-record.jsonl" >/dev/null &
server_pid=$!
for _ in $(seq 1 100); do
  [[ -s "$port_file" ]] && break
  sleep 0.1
done
[[ -s "$port_file" ]] || { echo "bench: the reference server did not start" >&2; exit 1; }
port="$(tr -d '[:space:]' <"$port_file")"
url="http://127.0.0.1:$port/testnode/download/bench?size=endless&mode=chunked"

# One line of JSON from the transport; prints bytes per second.
client_rate() {
  local n="$1"; shift
  local json
  # The figures are printed before the downloads are stopped; a stop that
  # hangs is cut off by the time-out and reported on stderr.
  json="$({
    timeout -k 5 $((seconds + 30)) wine "$exe" --url "$url" --connections "$n" \
      --seconds "$seconds" "$@" </dev/null 2>>"$out_dir/transport_throughput.log"
    echo "$?" >"$out_dir/client.rc"
  } | tr -d '\r' | grep '^{' | tail -1)" || true
  if [[ "$(cat "$out_dir/client.rc")" == 124 || "$(cat "$out_dir/client.rc")" == 137 ]]; then
    # Its request threads may still be downloading: end them with the prefix.
    echo "bench: client $n $*: the downloads did not stop; restarting Wine" >&2
    wineserver -k >/dev/null 2>&1 || true
    norvix_wine_start
  fi
  echo "bench: client $n $* $json" >&2
  python3 -c 'import json,sys
try: print(int(json.loads(sys.argv[1])["bytes_per_second"]))
except Exception: print(0)' "$json"
}

# N curl downloads in parallel for the same time; prints bytes per second.
curl_rate() {
  local n="$1" i start end
  local sizes=()
  local tmp
  tmp="$(mktemp -d)"
  start="$(date +%s.%N)"
  for i in $(seq 1 "$n"); do
    curl -s -o /dev/null --max-time "$seconds" -w '%{size_download}' "$url" >"$tmp/$i" || true &
  done
  wait
  end="$(date +%s.%N)"
  for i in $(seq 1 "$n"); do sizes+=("$(cat "$tmp/$i")"); done
  rm -rf "$tmp"
  python3 -c 'import sys
start, end = float(sys.argv[1]), float(sys.argv[2])
total = sum(int(float(s or 0)) for s in sys.argv[3:])
print(int(total / (end - start)) if end > start else 0)' "$start" "$end" "${sizes[@]}"
}

table="$out_dir/transport_throughput.txt"
if [[ "${BENCH_TRANSPORT:-1}" == 1 ]]; then
{
  echo "# $(date -u +%Y-%m-%dT%H:%M:%SZ) ${seconds}s per run, $url"
  printf '%-4s %-8s %14s %14s %14s %8s %8s %8s\n' N stack "client B/s" "bare B/s" "curl B/s" \
    client/curl bare/curl client/bare
} >"$table"
for n in $connections; do
  stacks=(winhttp)
  [[ "$with_wininet" == 1 ]] && stacks+=(wininet)
  declare -A client=() bare=()
  for stack in "${stacks[@]}"; do
    flags=()
    [[ "$stack" == wininet ]] && flags=(--wininet)
    client[$stack]="$(client_rate "$n" "${flags[@]}")"
    bare[$stack]="$(client_rate "$n" "${flags[@]}" --bare)"
  done
  curl_bps="$(curl_rate "$n")"
  echo "bench: curl $n $curl_bps B/s" >&2
  for stack in "${stacks[@]}"; do
    read -r client_curl bare_curl client_bare < <(python3 -c 'import sys
c, b, r = (int(v) for v in sys.argv[1:])
q = lambda x, y: f"{x / y:.2f}" if y else "n/a"
print(q(c, r), q(b, r), q(c, b))' "${client[$stack]}" "${bare[$stack]}" "$curl_bps")
    printf '%-4s %-8s %14s %14s %14s %8s %8s %8s\n' "$n" "$stack" "${client[$stack]}" \
      "${bare[$stack]}" "$curl_bps" "$client_curl" "$bare_curl" "$client_bare" >>"$table"
  done
  unset client bare
done
cat "$table"
fi

lan_table="$out_dir/lan_scan.txt"
echo "# $(date -u +%Y-%m-%dT%H:%M:%SZ) LAN scan of 192.0.2.0/24 with a scripted prober" >"$lan_table"
for delay in ${BENCH_LAN_DELAYS:-500 1000 3000}; do
  timeout 120 wine "$build_dir/bench/lan_scan.exe" --delay-ms "$delay" --runs "${BENCH_LAN_RUNS:-3}" \
    </dev/null 2>>"$out_dir/lan_scan.log" | tr -d '\r' | grep '^{' >>"$lan_table" || true
done
cat "$lan_table"

# Strips debug information from Windows programs as the release does.
strip_as_shipped() {
  local tool
  case "$(python3 -c 'import sys; sys.path.insert(0, "scripts"); import pe; print(pe.PeFile(sys.argv[1]).architecture)' "$1")" in
    x86) tool=i686-w64-mingw32-objcopy ;;
    *) tool=x86_64-w64-mingw32-objcopy ;;
  esac
  local file
  for file in "$@"; do
    "$tool" --strip-debug --strip-unneeded "$file"
  done
}

# The tester window: window creation to the first complete paint and a page
# change, beside an empty Win32 window's start in the same run
# (bench/tester_window.exe with the tester's paint probe; the tester points at
# a closed loopback port). BENCH_WINDOW=0 skips it, BENCH_WINDOW_RUNS (default 5).
if [[ "${BENCH_WINDOW:-1}" == 1 ]]; then
  window_dir="$out_dir/tester_window"
  mkdir -p "$window_dir"
  cp "$build_dir/tester/TarvoTest.exe" "$build_dir/bench/empty_window.exe" \
    "$build_dir/bench/tester_window.exe" "$window_dir/"
  # Both programs as they ship, without debug information: Wine reads a
  # program's debug sections while loading it (tens of MB for the tester).
  strip_as_shipped "$window_dir/TarvoTest.exe" "$window_dir/empty_window.exe"
  printf '[CLIENT_BASE]\r\nSPEEDTEST_URL=http://127.0.0.1:9/\r\n' >"$window_dir/JOVClient.ini"
  timeout 600 wine "$window_dir/tester_window.exe" \
    --tester "$(winepath -w "$window_dir/TarvoTest.exe")" \
    --empty "$(winepath -w "$window_dir/empty_window.exe")" \
    --probe-dir "$(winepath -w "$window_dir")" --runs "${BENCH_WINDOW_RUNS:-5}" \
    </dev/null 2>>"$out_dir/tester_window.log" | tr -d '\r' | grep '^{' \
    >"$out_dir/tester_window.txt" || echo "bench: tester window failed" >&2
  cat "$out_dir/tester_window.txt"
fi

# The download test's accuracy against rate-limited loopback nodes
# (bench/download_accuracy.py; BENCH_DOWNLOAD=0 skips it).
if [[ "${BENCH_DOWNLOAD:-1}" == 1 ]]; then
  NORVIX_WINDOWS_BUILD="$root/$build_dir" BENCH_CONNECTIONS="$connections" \
    python3 bench/download_accuracy.py || echo "bench: download accuracy failed" >&2
fi

# The plug-in's start and release (bench/plugin_start.exe): Dll_Init to the
# first complete paint beside an empty window's start, "Release" to unload;
# written to build/bench/plugin_start.txt. BENCH_PLUGIN=0 skips it.
if [[ "${BENCH_PLUGIN:-1}" == 1 ]]; then
  plugin_table="$out_dir/plugin_start.txt"
  plugin_dir="$out_dir/plugin_start"
  mkdir -p "$plugin_dir"
  cp "$build_dir/bench/plugin_start.exe" "$build_dir/bench/JOVFast.dll" \
    "$build_dir/bench/Skin_Fast.dll" "$plugin_dir/"
  strip_as_shipped "$plugin_dir/plugin_start.exe" "$plugin_dir/JOVFast.dll"
  echo "# $(date -u +%Y-%m-%dT%H:%M:%SZ) JOVFast.dll start and release" >"$plugin_table"
  timeout 300 wine "$plugin_dir/plugin_start.exe" --runs "${BENCH_PLUGIN_RUNS:-10}" \
    </dev/null 2>>"$out_dir/plugin_start.log" | tr -d '\r' | grep '^{' >>"$plugin_table" || true
  cat "$plugin_table"
fi

# Module 9's result body at the caps (bench/result_submission.exe): 600 steps
# of 256 connections built as on the UI thread; goal under 100 ms.
# BENCH_RESULT=0 skips it.
if [[ "${BENCH_RESULT:-1}" == 1 ]]; then
  result_table="$out_dir/result_submission.txt"
  echo "# $(date -u +%Y-%m-%dT%H:%M:%SZ) result submission body, 600 s x 256 connections" \
    >"$result_table"
  timeout 300 wine "$build_dir/bench/result_submission.exe" --runs "${BENCH_RESULT_RUNS:-7}" \
    </dev/null 2>>"$out_dir/result_submission.log" | tr -d '\r' | grep '^{' >>"$result_table" || true
  cat "$result_table"
fi
