#!/usr/bin/env bash
# Wine environment of the tests and the demo. Source it, then call
# norvix_wine_start (and norvix_wine_stop when done, e.g. from a trap):
#   - a private WINEPREFIX under build/, initialised once, with no prompt for
#     the .NET runtime or the browser engine, CJK fonts standing in for
#     "宋体" and "微软雅黑", and no crash dialog;
#   - an Xvfb display on a free number when $DISPLAY is unset.
# Run as a command, "scripts/wine-env.sh init" only prepares the prefix.
# Only what this script started is stopped: its Xvfb by pid, and the
# wineserver of its own prefix when it started it (a server that was already
# running, e.g. from a session by hand, is used and left running).

NORVIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${NORVIX_WINEPREFIX:-$NORVIX_ROOT/build/wineprefix}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
# Wine turns Unix arguments and file names into UTF-16 by the locale.
export LANG=C.UTF-8
export LC_ALL=C.UTF-8
# Under Wine the tester's LAN scan answers from this instead of the network;
# "loopback" means no scan at all (tester/modules/LanProber.h).
export NORVIX_TEST_LAN_SCRIPT="${NORVIX_TEST_LAN_SCRIPT:-loopback}"

norvix_cjk_font() {
  # Micro Hei first: its outlines are smoothed at every size, while Zen Hei
  # is drawn without smoothing at small sizes and loses strokes (三 reads
  # as 二 at 12 pixels).
  local family
  for family in "WenQuanYi Micro Hei" "Noto Sans CJK SC" "WenQuanYi Zen Hei"; do
    if fc-list : family 2>/dev/null | grep -q "$family"; then
      echo "$family"
      return
    fi
  done
  echo "WenQuanYi Zen Hei"
}

# The file of that family, for the font link entries.
norvix_cjk_font_file() {
  local file
  file="$(fc-list ":family=$1" file 2>/dev/null | head -1 | sed 's/:.*//')"
  basename "${file:-wqy-zenhei.ttc}"
}

# Bump when the prefix settings below change, so existing prefixes get them
# (4: made anew after the 32-bit Wine was installed, see below).
NORVIX_PREFIX_VERSION=4

# REG_MULTI_SZ value in .reg syntax: hex(7) of the UTF-16 strings.
norvix_reg_multi_sz() {
  printf '%s\0\0' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v |
    tr -s ' \n' ',' | sed 's/^,//; s/,$//'
}

norvix_wine_init_prefix() {
  local stamp="$WINEPREFIX/.norvix-ready"
  [[ "$(cat "$stamp" 2>/dev/null)" == "$NORVIX_PREFIX_VERSION" ]] && return 0
  echo "wine-env: initialising $WINEPREFIX" >&2
  # A persistent server left from an earlier start would make the wait for
  # the registry writes below last forever: end it (this prefix's only).
  wineserver -k >/dev/null 2>&1 </dev/null || true
  # A prefix this script made (it carries the stamp) holds nothing to keep:
  # it is made anew, since an update in place cannot repair some (one made
  # before the 32-bit Wine was installed starts no program afterwards).
  [[ -f "$stamp" ]] && rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 </dev/null
  local font reg link
  font="$(norvix_cjk_font)"
  link="$(norvix_reg_multi_sz "$(norvix_cjk_font_file "$font"),$font")"
  reg="$(mktemp --suffix=.reg)"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    # The skins name these faces; draw them with the CJK font.
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for face in "宋体" "新宋体" "微软雅黑" "SimSun" "NSimSun" "Microsoft YaHei"; do
      printf '"%s"="%s"\r\n' "$face" "$font"
    done
    # Standard dialogs and controls use the system faces: link the CJK font
    # behind them so Chinese text in them is not drawn as boxes.
    printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
    for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
      printf '"%s"=hex(7):%s\r\n' "$face" "$link"
    done
    # Grey-scale smoothing, as Windows draws text by default.
    printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n'
    printf '"FontSmoothing"="2"\r\n"FontSmoothingType"=dword:00000001\r\n'
    printf '"FontSmoothingGamma"=dword:00000578\r\n'
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n'
    printf '"ShowCrashDialog"=dword:00000000\r\n\r\n'
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1 </dev/null
  rm -f "$reg"
  wineserver -w
  echo "$NORVIX_PREFIX_VERSION" >"$stamp"
}

# A display number is taken while an X server holds its lock file; a lock left
# by a server that is gone counts as free (Xvfb replaces such a lock itself).
norvix_display_taken() {
  local lock="/tmp/.X$1-lock" pid
  if [[ ! -e "$lock" ]]; then
    [[ -e "/tmp/.X11-unix/X$1" ]]
    return
  fi
  pid=$(tr -dc '0-9' <"$lock" 2>/dev/null)
  [[ -z "$pid" ]] && return 0
  kill -0 "$pid" 2>/dev/null
}

norvix_xvfb_start() {
  [[ -n "${DISPLAY:-}" ]] && return 0
  local n
  for n in $(seq 90 140); do
    norvix_display_taken "$n" && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    NORVIX_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      [[ -e "/tmp/.X11-unix/X$n" ]] && break
      sleep 0.05
    done
    if kill -0 "$NORVIX_XVFB_PID" 2>/dev/null; then
      # The pid stays in this shell: a script started from it that sources
      # this file again must not end an Xvfb it did not start.
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "wine-env: could not start Xvfb" >&2
  return 1
}

norvix_wine_start() {
  norvix_wine_init_prefix
  norvix_xvfb_start
  # Start the prefix's server and background services now, detached from
  # our output: services started by a test program would inherit its
  # standard handles and keep the caller's pipes open after it ends.
  # A server of this prefix that is already running (a session by hand, see
  # the README) is used as it is and left running by norvix_wine_stop.
  local rc=0
  wineserver -p >/dev/null 2>&1 </dev/null || rc=$?
  case "$rc" in
    0) NORVIX_WINESERVER_OWNED=1 ;;
    # Exit code 2: another server holds the prefix's lock.
    2)
      echo "wine-env: using the Wine server already running for $WINEPREFIX" >&2
      NORVIX_WINESERVER_OWNED=0
      ;;
    *)
      echo "wine-env: wineserver failed with exit code $rc for $WINEPREFIX" >&2
      return 1
      ;;
  esac
  wine wineboot >/dev/null 2>&1 </dev/null || true
}

# Stops what norvix_wine_start started: the prefix's server (and with it
# the programs of this run) only when it started that server, and its Xvfb.
norvix_wine_stop() {
  if [[ "${NORVIX_WINESERVER_OWNED:-0}" == 1 ]]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  unset NORVIX_WINESERVER_OWNED
  if [[ -n "${NORVIX_XVFB_PID:-}" ]]; then
    kill "$NORVIX_XVFB_PID" 2>/dev/null || true
    wait "$NORVIX_XVFB_PID" 2>/dev/null || true
    unset NORVIX_XVFB_PID DISPLAY
  fi
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  case "${1:-}" in
    init) norvix_wine_init_prefix ;;
    *) echo "usage: source scripts/wine-env.sh, or scripts/wine-env.sh init" >&2; exit 2 ;;
  esac
fi
