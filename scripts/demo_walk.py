#!/usr/bin/env python3
"""The demo's walk through the programs under Wine (called by demo.sh)."""
import json
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness as h  # noqa: E402

OUT = ROOT / "build" / "demo"


def main():
    h.ensure_environment()
    OUT.mkdir(parents=True, exist_ok=True)
    h.ARTIFACTS = OUT
    install = h.Installation("startup")
    server = h.RefServer(OUT / "refserver", {})
    install.write_ini("JOVClient.ini", {
        "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"},
        "SPEEDTEST_DEBUG": {"LOG_LEVEL": "DEBUG"},
    })
    driver = h.UiDriver()
    summary = [f"reference speed-test server on http://127.0.0.1:{server.port}/"]
    procs = []
    try:
        host = h.Proc(install.path("Tarvo.exe"), ["--speed-status=hold", "--release-after=3000"])
        procs.append(host)
        if not driver.find(h.HOST_TITLE):
            raise SystemExit("the stand-in host did not start")
        summary.append("stand-in host Tarvo.exe started; it holds the tester for 3 s")

        tester = h.Proc(install.path("TarvoTest.exe"))
        procs.append(tester)
        if not driver.find(h.TESTER_TITLE):
            raise SystemExit("TarvoTest did not open its window")
        shot = OUT / "tester-held.png"
        driver.screenshot(h.TESTER_TITLE, shot)
        summary.append(f"TarvoTest window open, held by the host: {shot.relative_to(ROOT)}")

        started = h.wait_until(lambda: any(
            line.get("message") == "请求IP反查认证" for line in h.read_log(install.path("Log")) or []),
            20)
        records = install.read_jsonl("hoststub-record.jsonl")
        asks = [r for r in records if r.get("name") == "GetSpeedStatus"]
        posts = [r for r in records if r.get("event") == "post"]
        summary.append(f"host answered GetSpeedStatus {len(asks)}x with "
                       f"{', '.join(r['reply'] for r in asks)}; posted SpeedStatus {len(posts)}x")
        summary.append("tester started the user identification (log: 请求IP反查认证)"
                       if started else "tester did NOT start after the release")
        outcome = h.wait_until(lambda: [
            line["message"] for line in h.read_log(install.path("Log")) or []
            if line.get("message", "").startswith("IP反查认证:")], 30)
        summary.append("identification: " + (", ".join(outcome) if outcome else "no outcome"))
        commands = [r["raw_query"] for r in server.records()]
        summary.append("server saw: " + ", ".join(commands))
        time.sleep(0.5)
        shot = OUT / "tester-identified.png"
        driver.screenshot(h.TESTER_TITLE, shot)
        summary.append(f"first page after identification: {shot.relative_to(ROOT)}")

        driver.command("close", h.TESTER_TITLE)
        code = tester.wait(20)
        summary.append(f"tester closed, exit code {code}")
        log = [line.get("message", line.get("raw")) for line in h.read_log(install.path("Log"))]
        summary.append("tester log: " + " / ".join(log))
    finally:
        for p in procs:
            p.close()
        server.close()

    text = "\n".join(summary) + "\n"
    (OUT / "summary.txt").write_text(text, "utf-8")
    (OUT / "summary.json").write_text(json.dumps(summary, ensure_ascii=False, indent=1), "utf-8")
    print(text, end="")
    print(f"summary: {(OUT / 'summary.txt').relative_to(ROOT)}")


if __name__ == "__main__":
    main()
