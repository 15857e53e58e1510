#!/usr/bin/env python3
"""The demo's step for the speed-up plug-in (called by demo.sh): JOVFast.dll
in the stand-in host under Wine, its panel before and during a boost, as
screenshots under build/demo/, with a summary in build/demo/plugin-summary.txt."""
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
    run = ph.HostRun("plugin", plugin=plugin, scenario={"reaction_ms": 500})
    summary = []
    try:
        done = run.started(90)
        if not done or done["event"] != "init_done":
            raise SystemExit(f"the plug-in did not start: {done}")
        summary.append(f"JOVFast.dll started in the stand-in host: Dll_Init {done['ms']:.0f} ms, "
                       f"first complete paint {done['paint_ms']:.0f} ms, {done['windows']} windows")
        run.wait_for(lambda rs: [r for r in rs if r.get("event") == "call"
                                 and r["function"] == "Fast_GetProductInfo"], 20)
        time.sleep(1)
        run.screenshot(OUT / "plugin-not-boosted.png")
        summary.append("panel with the products: build/demo/plugin-not-boosted.png")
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
    finally:
        run.close()
    (OUT / "plugin-summary.txt").write_text("\n".join(summary) + "\n", "utf-8")
    print("\n".join(summary))


if __name__ == "__main__":
    main()
