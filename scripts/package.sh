#!/usr/bin/env bash
# Builds the release of both architectures and writes build/dist/ (or --out):
# the installation folder of each (x86 is the shipping one), the debug
# information beside it, and the signed update package of each, with its
# SHA-256 and signature printed for the update server.
#
#   scripts/package.sh [--key SECRET_KEY_FILE] [--cert CERT_FILE --cert-key KEY_FILE]
#                      [--timestamp URL] [--out DIR]
#
# The key signs the packages, and its public half is built into update.exe,
# which then installs only packages signed with it. Without --key a test key
# (build/keys/test-update.key, made on first use) is used. The code-signing
# certificate and its key sign the programs (Authenticode), with a time stamp
# from the RFC 3161 server at URL when given; without --cert a test
# certificate (build/keys/test-codesign/, made on first use) is used. A
# release made with either test key or certificate is for tests and
# demonstrations only. See docs/releasing.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

usage="usage: scripts/package.sh [--key SECRET_KEY_FILE] [--cert CERT_FILE --cert-key KEY_FILE]
                          [--timestamp URL] [--out DIR]"
key=""
cert=""
cert_key=""
timestamp=()
out="$root/build/dist"
while (($#)); do
  case "$1" in
    --key) key="$(realpath "$2")"; shift 2 ;;
    --cert) cert="$(realpath "$2")"; shift 2 ;;
    --cert-key) cert_key="$(realpath "$2")"; shift 2 ;;
    --timestamp) timestamp=(--timestamp "$2"); shift 2 ;;
    --out) out="$(realpath -m "$2")"; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if [[ -n "$cert" && -z "$cert_key" ]] || [[ -z "$cert" && -n "$cert_key" ]]; then
  echo "package: --cert and --cert-key go together" >&2
  exit 2
fi

bash scripts/setup.sh

if [[ -z "$cert" ]]; then
  mapfile -t test_cert < <(python3 scripts/codesign.py test-cert "$root/build/keys")
  cert="${test_cert[0]}"
  cert_key="${test_cert[1]}"
  echo "package: signing the programs with the TEST certificate $cert (not for customers)" >&2
fi

declare -A presets=([x86]=windows-x86 [x64]=windows)
first=1
for arch in x86 x64; do
  build="$root/build/release-$arch"
  # A first configuration builds the signing tool (host/signpkg) of the tree.
  cmake --preset "${presets[$arch]}" -B "$build" >/dev/null
  signpkg="$build/host/signpkg"
  if ((first)); then
    if [[ -z "$key" ]]; then
      key="$root/build/keys/test-update.key"
      if [[ ! -f "$key" ]]; then
        mkdir -p "$(dirname "$key")"
        "$signpkg" keygen "$key" "${key%.key}.pub" >/dev/null
      fi
      echo "package: signing with the TEST key $key (not for customers)" >&2
    fi
    public="$("$signpkg" pubkey "$key")"
    first=0
  fi
  cmake --preset "${presets[$arch]}" -B "$build" -DNORVIX_UPDATE_PUBLIC_KEYS="$public" >/dev/null
  cmake --build "$build" --target TarvoTest update JOVFast
  python3 scripts/release.py --arch "$arch" --build "$build" --out "$out" --signpkg "$signpkg" \
    --key "$key" --cert "$cert" --cert-key "$cert_key" "${timestamp[@]}"
done
echo "package: release written to $out (public key $public)"
