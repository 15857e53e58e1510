"""python3 -m refserver: runs the reference server until SIGTERM or SIGINT."""

import argparse
import os
import signal
import sys
import tempfile
import threading

from .accountcheck import AccountCheckService
from .adcontent import BeaconService, CnzzService, ContentService, PlService
from .lineexpiry import LineExpiryService
from .nodes import TestNodeService
from .pictures import PageService, PictureService
from .recorder import Recorder
from .scenario import ScenarioError, load_scenario
from .server import EchoService, RefServer
from .speedtest import SpeedTestService
from .update import UpdateService

# Every service the command line can enable, known by its `name`.
SERVICES = (
    EchoService,
    SpeedTestService,
    TestNodeService,
    UpdateService,
    AccountCheckService,
    ContentService,
    CnzzService,
    PlService,
    BeaconService,
    PictureService,
    PageService,
    LineExpiryService,
)


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="python3 -m refserver",
                                     description="Reference HTTP servers on 127.0.0.1.")
    parser.add_argument("--scenario", metavar="FILE", help="scenario JSON file")
    parser.add_argument("--record", metavar="FILE", default="refserver-record.jsonl",
                        help="request record, JSON lines (default: %(default)s)")
    parser.add_argument("--port", type=int, default=0, help="port, 0 for any free one (default)")
    parser.add_argument("--port-file", metavar="FILE",
                        help="write the bound port number there once listening")
    parser.add_argument("--services", metavar="A,B",
                        help="services to enable (default: all): "
                             + ",".join(cls.name for cls in SERVICES))
    args = parser.parse_args(argv)
    known = {cls.name for cls in SERVICES}
    if args.services is None:
        args.services = [cls.name for cls in SERVICES]
    else:
        args.services = [n.strip() for n in args.services.split(",") if n.strip()]
    unknown = [n for n in args.services if n not in known]
    if unknown:
        parser.error(f"unknown service(s): {', '.join(unknown)}; known: {', '.join(sorted(known))}")
    return args


def write_port_file(path, port):
    """Writes the port so that a reader never sees a half-written file."""
    fd, tmp = tempfile.mkstemp(prefix=".refserver-port-", dir=os.path.dirname(os.path.abspath(path)))
    with os.fdopen(fd, "w") as f:
        f.write(f"{port}\n")
    os.replace(tmp, path)


def main(argv=None):
    args = parse_args(argv)
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())

    if args.scenario is not None and not os.path.exists(args.scenario):
        print(f"refserver: no scenario file {args.scenario}, using an empty scenario",
              file=sys.stderr)
    try:
        scenario = load_scenario(args.scenario)
    except ScenarioError as exc:
        print(f"refserver: {exc}", file=sys.stderr)
        return 2
    classes = {cls.name: cls for cls in SERVICES}
    recorder = Recorder(args.record)
    try:
        server = RefServer([classes[n](scenario) for n in args.services], recorder, args.port)
    except OSError as exc:
        print(f"refserver: cannot listen on 127.0.0.1:{args.port}: {exc}", file=sys.stderr)
        recorder.close()
        return 1

    server.start()
    if args.port_file:
        write_port_file(args.port_file, server.port)
    print(f"listening on {server.url}", flush=True)
    while not stop.wait(0.5):
        pass
    server.stop()
    recorder.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
