#!/usr/bin/env python3
"""Accuracy and cost of the download test (module 8) under Wine.

For N connections (BENCH_CONNECTIONS, default "1 4 8") and a total rate
(BENCH_RATES in bytes per second, default 2, 20 and 200 MB/s) the reference
server's test node sends N endless downloads, each limited to rate / N; the
tester's chain runner (tests/tester/ChainRunner.exe) runs module 7 and the
download test for BENCH_SECONDS (default 10) and reports its steps. Per run:
the reported total against the bytes the node sent (its own count), the
largest deviation of a second's delta from the node rate over seconds 2..S,
and the runner's CPU time per GB. One JSON line per run on stdout and in
build/bench/download_accuracy.txt.

Environment: NORVIX_WINDOWS_BUILD (default build/windows-x86); Wine set up by
scripts/wine-env.sh (norvix_wine_start) beforehand, as scripts/bench.sh does.
"""
import json
import os
import sys
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
os.environ.setdefault("NORVIX_WINDOWS_BUILD", str(ROOT / "build" / "windows-x86"))
os.environ.setdefault("NORVIX_ARTIFACTS", str(ROOT / "build" / "bench"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness as h  # noqa: E402

MB = 1 << 20


def run(connections, rate, seconds):
    name = f"download_accuracy_{connections}x{rate // MB}"
    per_connection = rate // connections
    scenario = {"speedtest": {"commands": {"getTestSpeedNode": {
        "testSpeedTimes": str(seconds),
        "nodes": [{"id": "b", "thread": str(connections),
                   "url": f"{{nodes}}/download/b?size=endless&mode=close&rate={per_connection}"}]}}}}
    install = h.Installation(name, programs=("CHAINRUNNER",))
    server = h.RefServer(h.ARTIFACTS / name / "server", scenario, services="speedtest,testnode")
    try:
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"SPEEDTEST_URL": f"http://127.0.0.1:{server.port}/"}})
        runner = h.Proc(install.path("ChainRunner.exe"), args=("7", "8"))
        try:
            runner.wait(seconds + 60)
        finally:
            runner.close()
        outcome = json.loads(install.path("chain-result.json").read_text("utf-8"))
        downloads = json.loads(urllib.request.urlopen(
            f"http://127.0.0.1:{server.port}/testnode/_downloads", timeout=10).read())
    finally:
        server.close()
    total = outcome["steps"][-1]["total"] if outcome.get("steps") else 0
    sent = sum(d["sent"] for d in downloads)
    deltas = [s["delta"] for s in outcome.get("steps", [])[1:]]
    worst = max((abs(d - rate) / rate for d in deltas), default=None)
    return {
        "connections": connections, "rate": rate, "seconds": seconds,
        "reported_total": total, "bytes_sent": sent,
        "total_vs_sent": round(total / sent, 4) if sent else None,
        "worst_second_deviation": round(worst, 4) if worst is not None else None,
        "cpu_ms": outcome.get("cpuMs"),
        "cpu_ms_per_gb": round(outcome["cpuMs"] * (1 << 30) / total) if total else None,
    }


def main():
    h.ensure_environment()
    seconds = int(os.environ.get("BENCH_SECONDS", "10"))
    counts = [int(n) for n in os.environ.get("BENCH_CONNECTIONS", "1 4 8").split()]
    rates = [int(r) for r in os.environ.get("BENCH_RATES", f"{2 * MB} {20 * MB} {200 * MB}").split()]
    out = ROOT / "build" / "bench" / "download_accuracy.txt"
    out.parent.mkdir(parents=True, exist_ok=True)
    with out.open("w") as f:
        for n in counts:
            for rate in rates:
                line = json.dumps(run(n, rate, seconds))
                print(line, flush=True)
                f.write(line + "\n")


if __name__ == "__main__":
    main()
