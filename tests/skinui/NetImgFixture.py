"""Loopback picture server for the rotator's and the browser's tests under Wine.

Wine runs this detached, so the server ends itself: on GET /fx/stop, or
after --lifetime seconds at most. Every request is recorded as JSON lines in
--record (the reference server's format).

    python3 NetImgFixture.py --refserver DIR --port-file FILE --record FILE [--lifetime S]
"""
import argparse
import os
import sys
import tempfile
import threading
import time


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--refserver", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args(argv)
    sys.path.insert(0, args.refserver)
    from refserver import Recorder, RefServer, Response, Service
    from refserver.pictures import PageService, PictureService

    stop = threading.Event()

    class StopService(Service):
        name = "fixture"
        prefix = "/fx/stop"

        def handle(self, request):
            stop.set()
            return Response.text("bye")

    server = RefServer([PictureService(), PageService(), StopService()], Recorder(args.record))
    server.start()
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(args.port_file)))
    with os.fdopen(fd, "w") as f:
        f.write(f"{server.port}\n")
    os.replace(tmp, args.port_file)
    stop.wait(args.lifetime)
    time.sleep(0.2)  # let the stop request's answer go out
    server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
