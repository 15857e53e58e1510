"""Runs the Windows programs under Wine for end-to-end tests and the demo.

Every process started here is remembered and killed by pid when the test
ends; nothing else is ever stopped. Paths of the built programs come from
the environment that ctest sets (NORVIX_EXE_<NAME>), with the Windows build
directory as fallback.
"""
import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# The shipping (32-bit) build unless ctest names the build it runs.
BUILD = Path(os.environ.get("NORVIX_WINDOWS_BUILD", ROOT / "build" / "windows-x86"))
ARTIFACTS = Path(os.environ.get("NORVIX_ARTIFACTS", ROOT / "build" / "artifacts"))

TESTER_TITLE = "Norvix宽带测速器"
HOST_TITLE = "Norvix自助宽带客户端"
UPDATER_TITLE = "Norvix自助宽带客户端升级"

_FALLBACK = {
    "TARVOTEST": "tester/TarvoTest.exe",
    "HOSTSTUB": "tools/hoststub/Tarvo.exe",
    "BUGREPORT": "tools/bugreport/BugReport.exe",
    "UIDRIVER": "tools/uidriver/uidriver.exe",
    "CRASHPROBE": "tests/tester/CrashProbe.exe",
    "ENVRUNNER": "tests/tester/EnvReportRunner.exe",
    "AUTHRUNNER": "tests/tester/AuthRunner.exe",
    "CHAINRUNNER": "tests/tester/ChainRunner.exe",
    "WEBRUNNER": "tests/tester/WebsiteTestRunner.exe",
    "UPDATE": "updater/update.exe",
    "UPDATE_KEYED": "updater/keyed/update.exe",
    "FILELOCKER": "tests/updater/FileLocker.exe",
    "PROBEPLUGIN": "tests/hoststub/ProbePlugin.dll",
    "PROBEPLUGIN_NODO": "tests/hoststub/ProbePluginNoDo.dll",
    "JOVFAST": "plugin/JOVFast.dll",
    "NETDUMMY": "tests/tester/NorvixNetDummy.exe",
}

# The tester's LAN scan must never probe a real network in a test: under Wine
# this variable replaces the system's answers (see tester/modules/LanProber.h);
# "loopback" makes the PC's address 127.0.0.1, so no probe starts. A test
# that wants devices points it at a script of its own.
os.environ.setdefault("NORVIX_TEST_LAN_SCRIPT", "loopback")


def exe(name):
    """Path of a built Windows program by its short name (e.g. TARVOTEST)."""
    env = os.environ.get("NORVIX_EXE_" + name)
    return Path(env) if env else BUILD / _FALLBACK[name]


def win_path(path):
    """The Windows form of a Unix path (Wine maps / to drive Z:)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def windows_processes(program):
    """Pids of the running Wine processes started from `program` (a Unix
    path): Wine shows the program's path as the command line, in Windows
    form when another Windows program started it, else in Unix form."""
    wanted = {win_path(program).lower(), str(Path(program).resolve()).lower()}
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                first = f.read().split(b"\0")[0].decode("utf-8", "replace").strip()
        except OSError:
            continue
        if first.strip('"').lower() in wanted:
            pids.append(int(entry))
    return pids


def unix_path(windows_path):
    """The Unix form of a Windows path inside the Wine prefix or on Z:."""
    p = windows_path.strip('"')
    drive, rest = p[0].upper(), p[2:].replace("\\", "/")
    if drive == "Z":
        return Path(rest)
    prefix = Path(os.environ["WINEPREFIX"])
    return prefix / ("drive_" + drive.lower()) / rest.lstrip("/")


_XVFB = None


def ensure_environment():
    """Wine settings, an initialised prefix and a display, for runs outside
    scripts/test.sh (e.g. ctest started by hand)."""
    global _XVFB
    os.environ.setdefault("WINEPREFIX", str(ROOT / "build" / "wineprefix"))
    os.environ.setdefault("WINEDEBUG", "-all")
    os.environ.setdefault("WINEDLLOVERRIDES", "mscoree=;mshtml=")
    os.environ["LANG"] = os.environ["LC_ALL"] = "C.UTF-8"
    # Returns at once when the prefix is current.
    subprocess.run(["bash", str(ROOT / "scripts" / "wine-env.sh"), "init"], check=True)
    if not os.environ.get("DISPLAY") and _XVFB is None:
        for n in range(150, 200):
            if _display_taken(n):
                continue
            _XVFB = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and not Path(f"/tmp/.X11-unix/X{n}").exists():
                time.sleep(0.05)
            os.environ["DISPLAY"] = f":{n}"
            atexit.register(_stop_xvfb)
            break
        else:
            # Without a display every window-creating program waits forever.
            raise RuntimeError("no free X display number in :150-:199; set DISPLAY")


def _display_taken(n):
    """A display number is taken while an X server holds its lock file. A lock
    left by a server that is gone (killed without its clean-up) counts as free:
    Xvfb replaces such a lock itself."""
    lock = Path(f"/tmp/.X{n}-lock")
    try:
        pid = int(lock.read_text().strip())
    except FileNotFoundError:
        return Path(f"/tmp/.X11-unix/X{n}").exists()
    except (OSError, ValueError):
        return True
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def _stop_xvfb():
    # Terminated, not killed: a killed Xvfb leaves its lock and socket behind.
    if _XVFB is not None and _XVFB.poll() is None:
        _XVFB.terminate()
        try:
            _XVFB.wait(5)
        except subprocess.TimeoutExpired:
            _XVFB.kill()
            _XVFB.wait(5)


class Proc:
    """A Windows program started under Wine, killed by pid on close()."""

    def __init__(self, program, args=(), cwd=None, env=None):
        """`env`: variables added to this process's environment."""
        self.program = Path(program)
        self.popen = subprocess.Popen(["wine", str(self.program), *args],
                                      cwd=str(cwd or self.program.parent),
                                      env={**os.environ, **env} if env else None,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout):
        """Exit code, or None when the program is still running."""
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def running(self):
        return self.popen.poll() is None

    def close(self):
        if self.popen.poll() is None:
            self.popen.kill()
            self.popen.wait(10)


class UiDriver:
    """Thin wrapper of tools/uidriver."""

    def __init__(self):
        self.program = exe("UIDRIVER")

    def run(self, *args, timeout=60):
        # Output goes through files, not pipes: the first Wine program of a
        # session starts Wine's background services, which inherit its
        # standard handles and would keep a pipe open long after it ends.
        with tempfile.TemporaryFile() as out:
            proc = subprocess.Popen(["wine", str(self.program), *map(str, args)],
                                    stdout=out, stderr=subprocess.DEVNULL)
            try:
                code = proc.wait(timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(10)
                raise
            out.seek(0)
            return code, out.read().decode("utf-8", "replace").strip()

    def find(self, title, timeout_ms=20000):
        code, out = self.run("find", "--title", title, "--timeout", timeout_ms)
        return int(out, 16) if code == 0 and out else None

    def state(self, title, timeout_ms=5000):
        code, out = self.run("state", "--title", title, "--timeout", timeout_ms)
        return json.loads(out) if code == 0 and out else None

    def screenshot(self, title, path):
        Path(path).parent.mkdir(parents=True, exist_ok=True)
        code, _ = self.run("screenshot", "--title", title, "--out", win_path(path))
        return code == 0

    def screenshot_with_text(self, title, path, name):
        """Saves a screenshot and returns the text of the child `name` as the
        picture shows it (None when either failed)."""
        Path(path).parent.mkdir(parents=True, exist_ok=True)
        code, out = self.run("screenshot", "--title", title, "--out", win_path(path),
                             "--name", name)
        return json.loads(out)["text"] if code == 0 and out else None

    def command(self, name, title, *extra):
        code, _ = self.run(name, "--title", title, *extra)
        return code == 0

    def progress(self, title, name, timeout_ms=5000):
        """{"pos", "min", "max"} of the progress bar `name` (the visible one
        when the name repeats), or None."""
        code, out = self.run("progress", "--title", title, "--name", name,
                             "--timeout", timeout_ms)
        return json.loads(out) if code == 0 and out else None

    def checked(self, title, name, timeout_ms=5000):
        """Whether the option or toggle button `name` is checked, or None."""
        code, out = self.run("checked", "--title", title, "--name", name,
                             "--timeout", timeout_ms)
        return json.loads(out)["checked"] if code == 0 and out else None


class Installation:
    """A fresh installation directory holding copies of the programs."""

    def __init__(self, name, programs=("TARVOTEST", "HOSTSTUB", "BUGREPORT")):
        self.dir = ARTIFACTS / name / "install"
        if self.dir.exists():
            shutil.rmtree(self.dir)
        self.dir.mkdir(parents=True)
        for p in programs:
            shutil.copy2(exe(p), self.dir / exe(p).name)

    def path(self, name):
        return self.dir / name

    def write_ini(self, name, sections):
        lines = []
        for section, values in sections.items():
            lines.append(f"[{section}]")
            lines += [f"{k}={v}" for k, v in values.items()]
        # Profile files are read in the ANSI code page unless they carry a
        # UTF-16 byte order mark; UTF-16 keeps every character intact.
        text = "\r\n".join(lines) + "\r\n"
        (self.dir / name).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))

    def read_jsonl(self, name):
        p = self.dir / name
        if not p.exists():
            return []
        return [json.loads(line) for line in p.read_text("utf-8").splitlines() if line.strip()]


def wait_until(predicate, timeout, interval=0.1):
    """Polls predicate until it returns a true value or timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


LOG_LINE = re.compile(
    r"^(?P<date>\d{2}-\d{2}-\d{2}) (?P<time>\d{2}:\d{2}:\d{2}):(?P<ms>\d{3}(?:\.\d+)?)"
    r"\|(?P<thread>[^|]+)\|(?P<logger>.{16,}?)\|(?P<message>.*)$")


def read_log(path):
    """Parsed lines of the tester's Log file (UTF-8)."""
    p = Path(path)
    if not p.exists():
        return None
    out = []
    for line in p.read_text("utf-8", "replace").splitlines():
        m = LOG_LINE.match(line)
        out.append(m.groupdict() if m else {"raw": line})
    return out


def log_time(line):
    """Time of day of a parsed log line, in seconds."""
    hh, mm, ss = (int(x) for x in line["time"].split(":"))
    return hh * 3600 + mm * 60 + ss + float(line["ms"]) / 1000


def record_time(record):
    """Time of day of a stand-in's JSON record ("...THH:MM:SS.mmm"), in seconds."""
    hh, mm, rest = record["time"].split("T")[1].split(":")
    return int(hh) * 3600 + int(mm) * 60 + float(rest)


class RefServer:
    """The reference server (tools/refserver) on an ephemeral loopback port,
    with a scenario; stopped by pid on close()."""

    def __init__(self, directory, scenario, services="speedtest"):
        Path(directory).mkdir(parents=True, exist_ok=True)
        directory = Path(directory)
        self.scenario = directory / "scenario.json"
        self.scenario.write_text(json.dumps(scenario), "utf-8")
        self.record = directory / "refserver-record.jsonl"
        port_file = directory / "port.txt"
        if port_file.exists():
            port_file.unlink()
        root = ROOT / "tools" / "refserver"
        self.proc = subprocess.Popen(
            [sys.executable, "-m", "refserver", "--scenario", str(self.scenario), "--record",
             str(self.record), "--port-file", str(port_file), "--services", services],
            cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = wait_until(lambda: port_file.exists() and port_file.read_text().strip(), 20)
        assert text, "refserver did not start"
        self.port = int(text)

    def records(self):
        if not self.record.exists():
            return []
        return [json.loads(l) for l in self.record.read_text("utf-8").splitlines() if l.strip()]

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
