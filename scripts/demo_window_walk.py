#!/usr/bin/env python3
"""The customer's path through the tester's window under Wine (called by
demo.sh): identification, the preparation page with the LAN devices and a
program using the network listed, a short test to the result page, the
website list and its timing. A picture of every page lands in
build/demo/window/, the steps in build/demo/window/summary.txt."""
import json
import os
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness as h  # noqa: E402
from test_envmods import write_lan_script  # noqa: E402

OUT = ROOT / "build" / "demo" / "window"
T = h.TESTER_TITLE


def main():
    h.ensure_environment()
    OUT.mkdir(parents=True, exist_ok=True)
    h.ARTIFACTS = OUT
    install = h.Installation("install")
    sites = [{"id": "1", "name": "新闻", "url": "{nodes}/site/news"},
             {"id": "2", "name": "视频", "url": "{nodes}/site/slow?delay_ms=700"},
             {"id": "3", "name": "购物", "url": "{nodes}/site/slow?delay_ms=2500"}]
    scenario = {"speedtest": {"vars": {"account": "宽带演示01"}, "commands": {
        "getTestSpeedNode": {"testSpeedTimes": "5"},
        "getDefaultWebsites": {"websites": sites}}}}
    server = h.RefServer(OUT / "refserver", scenario, services="speedtest,testnode")
    install.write_ini("JOVClient.ini", {
        "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"}})
    os.environ["NORVIX_TEST_LAN_SCRIPT"] = h.win_path(write_lan_script(install.dir))
    driver = h.UiDriver()
    summary = [f"reference server on http://127.0.0.1:{server.port}/ (loopback only)"]
    procs = []
    shots = []

    def run(*args, timeout_ms=200):
        return driver.run(*args, "--title", T, "--timeout", timeout_ms)

    def text(name):
        code, out = run("text", "--name", name, timeout_ms=2000)
        return out if code == 0 else ""

    def shown(name, timeout=60):
        return h.wait_until(lambda: run("text", "--name", name, "--visible")[0] == 0, timeout)

    def click(name):
        code, out = run("click", "--name", name, "--visible", timeout_ms=5000)
        if code != 0:
            raise SystemExit(f"could not click {name}: {out}")

    def shot(label, note):
        path = OUT / f"{len(shots) + 1:02d}_{label}.png"
        time.sleep(0.4)
        driver.screenshot(T, path)
        shots.append(path)
        summary.append(f"{note}: {path.relative_to(ROOT)}")

    def step(ok, what):
        summary.append(("" if ok else "FAILED: ") + what)
        if not ok:
            raise SystemExit(what)

    try:
        dummy = h.Proc(h.exe("NETDUMMY"), ["NorvixDemoReady", "300"])
        procs.append(dummy)
        tester = h.Proc(install.path("TarvoTest.exe"))
        procs.append(tester)
        step(driver.find(T) is not None, "TarvoTest opened its window")
        step(shown("btnSpeedPrepare"), "customer identified by address")
        shot("user", f"user page: account {text('lblUserAccount')}, "
                     f"bandwidth {text('lblUserBroadband')}, {text('lblLanType')}")
        click("btnSpeedPrepare")
        step(shown("btnLanStartSpeedTest"), "preparation page (router)")
        h.wait_until(lambda: "1个" in text("lblSpeedCountLAN"), 30)
        h.wait_until(lambda: "3台" in text("lblDeviceCount"), 30)
        shot("prepare", "preparation with devices and programs counted")
        click("btnDeviceList")
        step(shown("onlineDeviceList"), "device list page")
        shot("devices", "LAN devices")
        click("btnReturn")
        step(shown("btnLanProgramList"), "back on the preparation page")
        click("btnLanProgramList")
        step(shown("programList"), "program list page")
        shot("programs", "programs using the network")
        click("btnReturn")
        step(shown("optLanAgreeLicense"), "back on the preparation page")
        click("optLanAgreeLicense")
        h.wait_until(lambda: json.loads(run("checked", "--name", "optLanAgreeLicense")[1] or
                                        "{}").get("check") == 1, 10)
        shot("agreed", "terms accepted, start enabled")
        click("btnLanStartSpeedTest")
        step(shown("progressSpeedTesting"), "testing page")
        h.wait_until(lambda: text("lblSpeedTestingTitle").startswith("正在测速..."), 60)
        shot("testing", f"test running: {text('lblSpeedTestingTitle')} "
                        f"{text('lblSpeedTestingText')}")
        step(shown("btnRetrySpeed", 90), "result page")
        shot("result", "result page")
        summary.append("result: " + text("lblTestResultTitle"))
        click("btnReference")
        step(shown("lblSpeedTableText"), "reference table page")
        shot("reference", "reference table")
        click("btnReturn")
        step(shown("btnRetrySpeed"), "back on the result page")
        click("btnFAQ")
        step(shown("lblFAQ1"), "FAQ page")
        shot("faq", "frequently asked questions")
        click("btnReturn")
        step(shown("btnRetrySpeed"), "back on the result page")
        # The delivered skin hides the website test's button; it still works.
        run("click", "--name", "btnHttpTest", timeout_ms=5000)
        step(shown("edtWebsite"), "website list page")
        shot("websites", "website list")
        click("btnHttpTestSpeed")
        step(shown("btnHttpTestReturn"), "website timing page")
        h.wait_until(lambda: text("lblhttpTestState") == "测速完成", 60)
        time.sleep(1)
        shot("timing", "website timing with level colours")
        driver.command("close", T)
        code = tester.wait(30)
        step(code == 0, f"tester closed cleanly (exit code {code})")
        commands = [r["raw_query"] for r in server.records() if r["raw_query"]]
        summary.append("server saw: " + ", ".join(commands))
    finally:
        for p in procs:
            p.close()
        server.close()
    text_out = "\n".join(summary) + "\n"
    (OUT / "summary.txt").write_text(text_out, "utf-8")
    print(text_out, end="")


if __name__ == "__main__":
    main()
