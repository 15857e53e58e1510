#!/usr/bin/env python3
"""Authenticode signatures of the shipped programs, with osslsigncode.

  scripts/codesign.py test-cert KEYS_DIR
      makes (once) a TEST certificate authority and a code-signing
      certificate issued by it in KEYS_DIR/test-codesign/ and prints the
      certificate, its key and the authority's certificate, one path a line. Programs signed with
      it are for tests and demonstrations only: no customer's system trusts
      that authority.

The release script signs with sign() after stripping, before the update
package is built; the release tests check the result with verify()."""
import secrets
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TEST_FOLDER = "test-codesign"
# The description and address a signed program shows in Windows' signature
# dialogs (the publisher comes from the certificate).
DESCRIPTION = "Norvix client"


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_test_certificate(keys_dir):
    """(certificate, key, authority certificate) of the TEST code-signing
    certificate in keys_dir/test-codesign/, made on first use and reused
    afterwards, so that every signature of a build tree verifies against one
    authority."""
    folder = Path(keys_dir) / TEST_FOLDER
    cert, key, ca = folder / "cert.pem", folder / "cert.key", folder / "ca.pem"
    if folder.is_dir():
        return cert, key, ca
    folder.parent.mkdir(parents=True, exist_ok=True)
    # Made in a folder of its own and renamed as a whole: two runs at once
    # (the release tests of one tree) never mix an authority with the other
    # run's certificate, and an interrupted run leaves nothing half made.
    work = Path(tempfile.mkdtemp(prefix=TEST_FOLDER + ".", dir=folder.parent))
    try:
        _openssl("req", "-x509", "-newkey", "rsa:3072", "-nodes", "-sha256", "-days", "3650",
                 "-subj", "/O=Norvix/CN=Norvix TEST code-signing CA (not for customers)",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                 "-keyout", str(work / "ca.key"), "-out", str(work / "ca.pem"))
        _openssl("req", "-new", "-newkey", "rsa:3072", "-nodes", "-sha256",
                 "-subj", "/O=Norvix/CN=Norvix TEST (not for customers)",
                 "-keyout", str(work / "cert.key"), "-out", str(work / "cert.csr"))
        (work / "cert.ext").write_text("basicConstraints=critical,CA:FALSE\n"
                                       "keyUsage=critical,digitalSignature\n"
                                       "extendedKeyUsage=codeSigning\n"
                                       "subjectKeyIdentifier=hash\n"
                                       "authorityKeyIdentifier=keyid\n")
        _openssl("x509", "-req", "-sha256", "-days", "3650", "-in", str(work / "cert.csr"),
                 "-CA", str(work / "ca.pem"), "-CAkey", str(work / "ca.key"), "-set_serial",
                 str(secrets.randbits(63)), "-extfile", str(work / "cert.ext"),
                 "-out", str(work / "cert.pem"))
        for leftover in ("cert.csr", "cert.ext"):
            (work / leftover).unlink()
        try:
            work.rename(folder)
        except OSError:
            # Another run got there first: its certificate is the tree's.
            if not folder.is_dir():
                raise
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return cert, key, ca


def sign(program, cert, key, timestamp=None):
    """Signs program in place (SHA-256), with a time stamp from the server
    at timestamp when given. Raises SystemExit with osslsigncode's reason."""
    program = Path(program)
    signed = program.with_name(program.name + ".signed")
    command = ["osslsigncode", "sign", "-certs", str(cert), "-key", str(key), "-h", "sha256", "-comm",
               "-n", DESCRIPTION]
    if timestamp:
        command += ["-ts", timestamp]
    command += ["-in", str(program), "-out", str(signed)]
    signed.unlink(missing_ok=True)
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        signed.unlink(missing_ok=True)
        raise SystemExit(f"release: signing {program.name} failed:\n{result.stdout}"
                         f"{result.stderr}")
    signed.replace(program)


def verify(program, ca):
    """(verified, osslsigncode's report) of program's signature checked
    against the authority certificate(s) in ca."""
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(program)],
                            capture_output=True, text=True)
    return result.returncode == 0, result.stdout + result.stderr


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "test-cert":
        sys.exit("usage: scripts/codesign.py test-cert KEYS_DIR")
    for path in make_test_certificate(sys.argv[2]):
        print(path)


if __name__ == "__main__":
    main()
