#!/usr/bin/env python3
"""Assembles the release of one architecture from a configured and built
Windows build tree (scripts/package.sh calls it for each architecture):

  <out>/<arch>/            the installation folder: the programs without
                           debug information and Authenticode-signed, the
                           splash picture, the commented sample JOVClient.ini
  <out>/<arch>-debug/      <program>.debug for each program: its debug
                           information, named by the program's debug link
  <out>/<package>.zip      the update package: the installation folder's
                           files at the archive's root, as update.exe unpacks
                           them over an installation
  <out>/<package>.zip.sha256, .sig
                           its SHA-256 and Ed25519 signature (hex), for the
                           update server's SHA256 and SIGNATURE attributes

The programs are signed after the debug information is split off (a signature
covers the file as shipped) and before the package is built, so the package
carries the signed programs. Every .exe must embed an application manifest.

Names that are not ASCII are stored in UTF-8 with the archive's UTF-8 flag:
update.exe reads unflagged names as code page 936."""
import argparse
import hashlib
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import codesign  # noqa: E402
import pe  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
TRIPLES = {"x86": "i686-w64-mingw32", "x64": "x86_64-w64-mingw32"}
PROGRAM_SUFFIXES = (".exe", ".dll")


def read_version():
    """(version, main_version) from version.txt."""
    values = {}
    for line in (ROOT / "version.txt").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#") and "=" in line:
            key, value = line.split("=", 1)
            values[key.strip()] = value.strip()
    return values["version"], values["main_version"]


def package_name(arch):
    version, main_version = read_version()
    return f"Norvix-{version}-{main_version}-{arch}.zip"


def stage(build_dir, dest):
    """Installs the shipping component of a build tree into dest (emptied)."""
    if dest.exists():
        shutil.rmtree(dest)
    subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(dest), "--component",
                    "shipping"], check=True, stdout=subprocess.DEVNULL)


def split_debug_info(folder, debug_folder, arch):
    """Moves the debug information of every program in folder into
    debug_folder/<name>.debug and links the program to that file."""
    objcopy = f"{TRIPLES[arch]}-objcopy"
    if debug_folder.exists():
        shutil.rmtree(debug_folder)
    debug_folder.mkdir(parents=True)
    for program in shipped_programs(folder):
        machine = pe.PeFile(program).architecture
        if machine != arch:
            raise SystemExit(f"release: {program.name} is a {machine} program, not {arch}")
        debug = debug_folder / (program.name + ".debug")
        subprocess.run([objcopy, "--only-keep-debug", str(program), str(debug)], check=True)
        # The link names the file only; a debugger looks for it beside the
        # program and in its debug directories.
        subprocess.run([objcopy, "--strip-debug", "--strip-unneeded",
                        f"--add-gnu-debuglink={debug}", str(program)], check=True)


def shipped_programs(folder):
    """The PE files under folder. Skin_Fast.dll is a ZIP archive named like a
    library: only files that start as programs do are programs."""
    return [p for p in sorted(folder.rglob("*"))
            if p.suffix.lower() in PROGRAM_SUFFIXES and p.read_bytes()[:2] == b"MZ"]


def check_manifests(folder):
    """Refuses a program without an embedded application manifest. A library
    runs under its host's manifest and needs none."""
    for program in shipped_programs(folder):
        if program.suffix.lower() == ".exe" and pe.PeFile(program).manifest() is None:
            raise SystemExit(f"release: {program.name} embeds no application manifest")


def sign_programs(folder, cert, cert_key, timestamp=None):
    """Authenticode-signs every program under folder in place."""
    for program in shipped_programs(folder):
        codesign.sign(program, cert, cert_key, timestamp)


def write_package(folder, zip_path):
    """The update package: every file under folder, by its relative path."""
    zip_path.parent.mkdir(parents=True, exist_ok=True)
    tmp = zip_path.with_name(zip_path.name + ".part")
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(p for p in folder.rglob("*") if p.is_file()):
            name = path.relative_to(folder).as_posix()
            info = zipfile.ZipInfo.from_file(path, name)
            info.compress_type = zipfile.ZIP_DEFLATED
            # zipfile sets the UTF-8 flag itself for a name that is not
            # ASCII; say so explicitly, since the updater depends on it.
            if not name.isascii():
                info.flag_bits |= 0x800
            archive.writestr(info, path.read_bytes())
    tmp.replace(zip_path)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def sign(signpkg, secret_key, package):
    result = subprocess.run([str(signpkg), "sign", str(secret_key), str(package)], check=True,
                            capture_output=True, text=True)
    return result.stdout.strip()


def assemble(build_dir, out, arch, signpkg, secret_key, cert, cert_key, timestamp=None):
    """The release of one architecture, its programs signed with cert and
    cert_key; returns the package's path, digest and signature."""
    folder = out / arch
    stage(build_dir, folder)
    split_debug_info(folder, out / f"{arch}-debug", arch)
    check_manifests(folder)
    sign_programs(folder, cert, cert_key, timestamp)
    package = out / package_name(arch)
    write_package(folder, package)
    digest = sha256_of(package)
    signature = sign(signpkg, secret_key, package)
    package.with_name(package.name + ".sha256").write_text(digest + "\n")
    package.with_name(package.name + ".sig").write_text(signature + "\n")
    return package, digest, signature


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--arch", choices=sorted(TRIPLES), required=True)
    parser.add_argument("--build", type=Path, required=True, help="built Windows build tree")
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--signpkg", type=Path, required=True)
    parser.add_argument("--key", type=Path, required=True, help="secret signing key file")
    parser.add_argument("--cert", type=Path, required=True,
                        help="code-signing certificate (PEM, with its chain)")
    parser.add_argument("--cert-key", type=Path, required=True,
                        help="the code-signing certificate's private key (PEM)")
    parser.add_argument("--timestamp", help="time-stamp server (RFC 3161) for the signatures")
    args = parser.parse_args()
    package, digest, signature = assemble(args.build, args.out, args.arch, args.signpkg,
                                          args.key, args.cert, args.cert_key, args.timestamp)
    _, main_version = read_version()
    print(f"{package}\n  VER       {main_version}\n  SHA256    {digest}\n"
          f"  SIGNATURE {signature}")


if __name__ == "__main__":
    main()
