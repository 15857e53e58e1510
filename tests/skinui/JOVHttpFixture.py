"""Loopback server for the HTTP client's tests under Wine.

The test program starts it through Wine, which runs it detached, so the
server ends itself: on GET /fx/stop, or after --lifetime seconds at most.

    python3 JOVHttpFixture.py --refserver DIR --port-file FILE [--lifetime S]

Routes (besides the reference server's /_echo/ and /_health):
    /fx/body/N        N bytes of ASCII digits "0123456789..." with Content-Length
    /fx/bytes/N       N bytes i % 251 (zero bytes included), for downloads
    /fx/text/CHARSET  a Chinese sentence encoded as CHARSET ("gbk", "utf-8")
    /fx/truncated     announces 1000 bytes, sends 300, closes the connection
    /fx/slow          100 bytes every 50 ms for up to 60 s
    /fx/stop          answers, then stops the server
"""
import argparse
import os
import sys
import tempfile
import threading
import time

SENTENCE = "宽带测速：下载速度正常，谢谢使用"


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--refserver", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args(argv)
    sys.path.insert(0, args.refserver)
    from refserver import EchoService, RefServer, Response, Service

    stop = threading.Event()

    class FixtureService(Service):
        name = "fixture"
        prefix = "/fx/"

        def handle(self, request):
            parts = request.path[len(self.prefix):].split("/")
            kind, arg = parts[0], (parts[1] if len(parts) > 1 else "")
            if kind == "body":
                digits = b"0123456789"
                return Response(body=(digits * (int(arg) // 10 + 1))[:int(arg)])
            if kind == "bytes":
                return Response(body=bytes(i % 251 for i in range(int(arg))))
            if kind == "text":
                return Response(headers=[("Content-Type", f"text/plain; charset={arg}")],
                                body=SENTENCE.encode(arg))
            if kind == "truncated":
                return Response(stream=iter([b"x" * 300]), content_length=1000)
            if kind == "slow":
                def trickle():
                    for _ in range(1200):
                        yield b"s" * 100
                        time.sleep(0.05)
                return Response(stream=trickle(), chunked=True)
            if kind == "stop":
                stop.set()
                return Response.text("bye")
            return None

    server = RefServer([EchoService(), FixtureService()])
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
