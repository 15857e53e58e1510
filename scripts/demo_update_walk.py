#!/usr/bin/env python3
"""The demo's walk through an update under Wine (called by demo.sh): an
installation directory with update.exe, the stand-in host as Tarvo.exe and
an old client version; the reference update service offers a newer package,
sent slowly so that the splash can be watched; the host is started with
"Jovanta" at the end."""
import json
import shutil
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness as h  # noqa: E402

OUT = ROOT / "build" / "demo"
VERSION_PATH = "/client2.0/update/newversion.aspx"

SCENARIO = {"update": {
    "version": {"VER": "2014000002", "SHA256": "auto"},
    "packages": {"main.zip": {
        "entries": [
            {"name": "data/version.txt", "text": "2014000002\r\n"},
            {"name": "update-note.txt", "text": "Norvix client update 2014000002\r\n"},
            {"name": "data/content.bin", "size": 3 * 1024 * 1024, "compress": "stored"},
        ],
        # About five seconds for the whole package.
        "rate": 640 * 1024,
    }},
}}


def main():
    h.ensure_environment()
    OUT.mkdir(parents=True, exist_ok=True)
    h.ARTIFACTS = OUT
    install = h.Installation("update", programs=("UPDATE", "HOSTSTUB"))
    shutil.copy2(h.exe("UPDATE").parent / "flash.png", install.path("flash.png"))
    (install.path("data")).mkdir()
    install.path("data/version.txt").write_bytes(b"2014000001\r\n")
    server = h.RefServer(OUT / "update-refserver", SCENARIO, services="update")
    install.write_ini("JOVClient.ini", {
        "CLIENT_BASE": {"LOCAL_MAIN_VERSION": "2014000001"},
        "CLIENT_UPDATE": {"SERVER_URL": f"http://127.0.0.1:{server.port}{VERSION_PATH}"
                                        "?mv=[APPVER]&lan=[LAN]&cid=[CID]"},
    })
    status_file = OUT / "update-status.txt"
    for old in [status_file, *OUT.glob("update-splash-*.png")]:
        old.unlink(missing_ok=True)
    driver = h.UiDriver()
    summary = [f"reference update service on http://127.0.0.1:{server.port}/",
               "installed version 2014000001; the service offers 2014000002 (3 MB package, "
               "sent at 640 KB/s)"]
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
        version = install.path("data/version.txt").read_text()
        summary.append(f"data/version.txt is now {version.strip()}; previous copy kept as "
                       f"data/version.txt.old: {install.path('data/version.txt.old').exists()}")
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
