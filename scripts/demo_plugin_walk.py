#!/usr/bin/env python3
"""The demo's step for the speed-up plug-in (called by demo.sh): JOVFast.dll
in the stand-in host under Wine, its panel before and during a boost, with the
operator's content and the advertisements fetched from the reference server on
loopback (the skin's addresses pointed at it), as screenshots under
build/demo/, with a summary in build/demo/plugin-summary.txt."""
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness as h  # noqa: E402
import plugin_harness as ph  # noqa: E402

OUT = ROOT / "build" / "demo"


def main():
    h.ensure_environment()
    OUT.mkdir(parents=True, exist_ok=True)
    h.ARTIFACTS = OUT
    plugin = ph.plugin_path()
    if plugin is None:
        raise SystemExit("no JOVFast.dll in this build")
    server = h.RefServer(OUT / "plugin-server", {},
                         services="content,cnzz,beacon,pictures,pages,lineexpiry")
    base = f"http://127.0.0.1:{server.port}"
    run = ph.HostRun("plugin", plugin=plugin, scenario={"reaction_ms": 500}, start=False)
    ph.configure_skin(run.dir / "Skin_Fast.dll", {
        "FAST_Content_Url": base + "/content/list.xml",
        "Fast_ADModel": "2",
        "FAST_CNZZ_InfoUrl": base + "/cnzz/ad?id=#AdID#&w=#width#&h=#height#&t=#time#",
        "FAST_CNZZ_StatlUrl": base + "/cnzz/stat?aid=#aid#&mid=#mid#&ip=#ip#&c=#cookie#",
        "FAST_Linezing_Url": base + "/beacon/p.gif",
        "FAST_GetLanExpire_Url": base + "/lanexpire/query?lan="})
    run.start()
    summary = []
    try:
        done = run.started(90)
        if not done or done["event"] != "init_done":
            raise SystemExit(f"the plug-in did not start: {done}")
        summary.append(f"JOVFast.dll started in the stand-in host: Dll_Init {done['ms']:.0f} ms, "
                       f"first complete paint {done['paint_ms']:.0f} ms, {done['windows']} windows")
        run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                 and r["function"] == "Fast_GetProductInfo"], 20)
        h.wait_until(lambda: sum(1 for r in server.records() if r["service"] == "pictures") >= 5,
                     20, 0.3)
        time.sleep(2)
        run.screenshot(OUT / "plugin-not-boosted.png")
        summary.append("panel with the products, the content and the advertisements: "
                       "build/demo/plugin-not-boosted.png")
        shown = [w for w in run.windows() if w["visible"] and w["name"] in
                 ("JCHD_ITEM", "BUTTON_ITEM", "BUTTON_ITEM1", "SERVICEITEM", "AD_ITEM1", "NETIMG")]
        summary.append("content and advertising shown: " + ", ".join(
            f"{w['name']} {w['text']!r}" if w["text"] else w["name"] for w in shown))
        tile = next(w for w in shown if w["name"] == "SERVICEITEM")
        r = tile["rect"]
        h.UiDriver().run("click", "--title", h.HOST_TITLE, "--at",
                         f"{(r['left'] + r['right']) // 2},{(r['top'] + r['bottom']) // 2}")
        opened = run.wait_for(lambda rs: [c for c in rs if c.get("event") == "call"
                                          and c["function"] == "JOV_OpenLink"], 10)
        summary.append("a service tile clicked hands the host: "
                       + (opened[0]["request"] if opened else "nothing"))
        run.command("status", value=1)
        time.sleep(1)
        run.screenshot(OUT / "plugin-requesting.png")
        summary.append("boost requested (status 1): build/demo/plugin-requesting.png")
        run.command("status", value=2)
        time.sleep(3)
        run.screenshot(OUT / "plugin-boosted.png")
        summary.append("boosted (status 2): build/demo/plugin-boosted.png")
        calls = [c["function"] for c in run.calls()]
        summary.append("host calls: " + ", ".join(calls))
        recs = run.command("release")
        summary.append("Release returned "
                       + str([r["result"] for r in recs if r.get("event") == "notified"]))
        summary.append("reference server saw: " + ", ".join(sorted(
            {r["path"] for r in server.records()})))
    finally:
        run.close()
        server.close()
    (OUT / "plugin-summary.txt").write_text("\n".join(summary) + "\n", "utf-8")
    print("\n".join(summary))


if __name__ == "__main__":
    main()
