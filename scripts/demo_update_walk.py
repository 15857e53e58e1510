#!/usr/bin/env python3
"""The demo's walk through an update under Wine (called by demo.sh after
scripts/package.sh): the release's own 32-bit update package from
build/dist/, signed with the test key, is installed by the release's
update.exe (which has that key built in) over an older installation, whose
profile names the previous client version. The reference update service
offers the package with its SHA-256 and signature, sent slowly so that the
splash can be watched; the stand-in host is started with "Jovanta" at the
end."""
import json
import shutil
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "scripts"))
import harness as h  # noqa: E402
import release  # noqa: E402

OUT = ROOT / "build" / "demo"
DIST = ROOT / "build" / "dist"
VERSION_PATH = "/client2.0/update/newversion.aspx"
OLD_VERSION = "2014000001"


def scenario(package, signature, main_version):
    return {"update": {
        "version": {"VER": main_version, "SHA256": "auto", "SIGNATURE": signature},
        # About five seconds for the whole package.
        "packages": {"main.zip": {"file": str(package),
                                  "rate": max(64 * 1024, package.stat().st_size // 5)}},
    }}


def main():
    h.ensure_environment()
    OUT.mkdir(parents=True, exist_ok=True)
    h.ARTIFACTS = OUT
    _, main_version = release.read_version()
    package = DIST / release.package_name("x86")
    signature = package.with_name(package.name + ".sig").read_text().strip()
    folder = DIST / "x86"
    # The older installation: the release's updater, the stand-in host as
    # Tarvo.exe, a tester of an earlier version and the previous profile.
    install = h.Installation("update", programs=("HOSTSTUB",))
    for name in ("update.exe", "flash.png"):
        shutil.copy2(folder / name, install.path(name))
    install.path("TarvoTest.exe").write_bytes(b"MZ the tester of version " +
                                              OLD_VERSION.encode() + b"\r\n")
    server = h.RefServer(OUT / "update-refserver", scenario(package, signature, main_version),
                         services="update")
    install.write_ini("JOVClient.ini", {
        "CLIENT_BASE": {"LOCAL_MAIN_VERSION": OLD_VERSION},
        "CLIENT_UPDATE": {"SERVER_URL": f"http://127.0.0.1:{server.port}{VERSION_PATH}"
                                        "?mv=[APPVER]&lan=[LAN]&cid=[CID]"},
    })
    status_file = OUT / "update-status.txt"
    for old in [status_file, *OUT.glob("update-splash-*.png")]:
        old.unlink(missing_ok=True)
    driver = h.UiDriver()
    summary = [f"reference update service on http://127.0.0.1:{server.port}/",
               f"installed version {OLD_VERSION}; the service offers {main_version}: "
               f"{package.relative_to(ROOT)} ({package.stat().st_size} bytes, signed with "
               "the test key)"]
    procs = []
    try:
        updater = h.Proc(install.path("update.exe"),
                         env={"NORVIX_UPDATER_STATUS_LOG": h.win_path(status_file)})
        procs.append(updater)
        if not driver.find(h.UPDATER_TITLE):
            raise SystemExit("update.exe did not open its splash")
        for i in range(5):
            shot = OUT / f"update-splash-{i + 1}.png"
            # The caption is the status line the picture shows.
            text = driver.screenshot_with_text(h.UPDATER_TITLE, shot, "STATIC_MSG")
            if text is None:
                break
            summary.append(f"splash {shot.relative_to(ROOT)}: {text}")
            time.sleep(1.2)
        code = updater.wait(60)
        summary.append(f"update.exe ended with exit code {code}")
        starts = h.wait_until(lambda: [r for r in install.read_jsonl("hoststub-record.jsonl")
                                       if r.get("event") == "start"], 15)
        for record in starts or []:
            summary.append(f"host Tarvo.exe started with arguments {record['args']}")
        if not starts:
            summary.append("host Tarvo.exe was NOT started")
        shipped = sorted(p.name for p in folder.iterdir())
        same = [n for n in shipped if install.path(n).read_bytes() == (folder / n).read_bytes()]
        summary.append(f"installed from the package: {', '.join(same)} "
                       f"({len(same)} of {len(shipped)} files as released)")
        summary.append("previous copies kept: " + ", ".join(
            n + ".old" for n in shipped if install.path(n + ".old").exists()))
        profile = install.path("JOVClient.ini").read_bytes().decode("utf-8", "replace")
        line = next((x for x in profile.splitlines() if x.startswith("LOCAL_MAIN_VERSION=")), "")
        summary.append(f"JOVClient.ini now says {line.strip()}")
        status = status_file.read_text("utf-8").splitlines() if status_file.exists() else []
        shown = [s for i, s in enumerate(status) if i == 0 or s != status[i - 1]]
        summary.append(f"status lines ({len(status)}, repeats folded): " +
                       " | ".join(shown[:4] + ["..."] + shown[-4:]))
        summary.append("service saw: " + ", ".join(r["path"] for r in server.records()))
        if starts:
            driver.command("close", h.HOST_TITLE)
    finally:
        for p in procs:
            p.close()
        server.close()

    text = "\n".join(summary) + "\n"
    (OUT / "update-summary.txt").write_text(text, "utf-8")
    (OUT / "update-summary.json").write_text(json.dumps(summary, ensure_ascii=False, indent=1),
                                             "utf-8")
    print(text, end="")
    print(f"summary: {(OUT / 'update-summary.txt').relative_to(ROOT)}")


if __name__ == "__main__":
    main()
