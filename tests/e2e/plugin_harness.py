"""The stand-in host (Tarvo.exe) with a plug-in under Wine, for end-to-end
tests, the demo and the benchmark.

A run copies the host into a fresh installation directory with the plug-in
as JOVFast.dll (and the skin archive Skin_Fast.dll when it lies beside the
plug-in), a stand-in TarvoTest.exe (the crash-report stand-in, which records
its command line in BugReport-record.txt and ends), and a scenario. Tests send
commands as files in the host's command directory and read its record
(tools/hoststub/README.md).
"""
import json
import os
import shutil
import sys
import time
import zipfile
from pathlib import Path

import harness as h

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "skingallery"))
import skinconfig  # noqa: E402


def plugin_path():
    """The built JOVFast.dll, or None when this build has none."""
    p = h.exe("JOVFAST")
    return p if p.exists() else None


class HostRun:
    """One stand-in host process with its installation, killed on close()."""

    def __init__(self, name, plugin=None, scenario=None, container=None, args=(),
                 tester_stub=True, start=True, env=None):
        """`plugin`: path of the DLL installed as JOVFast.dll (None: no plug-in).
        `scenario`: dict written as the host's scenario. `container`: (w, h).
        `env`: variables added to the host's environment."""
        self.install = h.Installation(name, programs=("HOSTSTUB",))
        self.dir = self.install.dir
        if plugin is not None:
            shutil.copy2(plugin, self.dir / "JOVFast.dll")
            skin = Path(plugin).parent / "Skin_Fast.dll"
            if skin.exists():
                shutil.copy2(skin, self.dir / "Skin_Fast.dll")
        if tester_stub:
            shutil.copy2(h.exe("BUGREPORT"), self.dir / "TarvoTest.exe")
        self.commands = self.dir / "hoststub-commands"
        self.commands.mkdir()
        self._next = 0
        self.args = list(args)
        if scenario is not None:
            (self.dir / "scenario.json").write_text(json.dumps(scenario, ensure_ascii=False),
                                                     "utf-8")
            self.args.append("--scenario=" + h.win_path(self.dir / "scenario.json"))
        if container is not None:
            self.args.append(f"--container={container[0]}x{container[1]}")
        self.env = env
        self.proc = None
        if start:
            self.start()

    def start(self):
        self.proc = h.Proc(self.dir / "Tarvo.exe", self.args, cwd=self.dir, env=self.env)

    def records(self):
        return self.install.read_jsonl("hoststub-record.jsonl")

    def events(self, name):
        return [r for r in self.records() if r.get("event") == name]

    def calls(self, function=None):
        return [r for r in self.events("call") if function is None or r["function"] == function]

    def wait_for(self, predicate, timeout=30):
        """Polls the record until predicate(records) gives a true value."""
        return h.wait_until(lambda: predicate(self.records()), timeout)

    def wait_event(self, name, timeout=30, **fields):
        def found(records):
            return [r for r in records if r.get("event") == name
                    and all(r.get(k) == v for k, v in fields.items())]
        return self.wait_for(found, timeout)

    def started(self, timeout=60):
        """Waits until the host tried to start the plug-in (init_done, or
        a failed load or init); returns that record."""
        def done(records):
            for r in records:
                if r.get("event") == "init_done" or (
                        r.get("event") in ("load", "init") and r.get("ok") is False):
                    return r
            return None
        return self.wait_for(done, timeout)

    def command(self, cmd, timeout=60, **fields):
        """Sends one command and waits until the host ran it; returns the
        records the host wrote from reading it to finishing it."""
        self._next += 1
        name = f"{self._next:06d}"
        body = dict(cmd=cmd, **fields)
        tmp = self.commands / (name + ".tmp")
        tmp.write_text(json.dumps(body, ensure_ascii=False), "utf-8")
        os.replace(tmp, self.commands / (name + ".json"))
        ident = name + ".json"

        def finished(records):
            start = next((i for i, r in enumerate(records)
                          if r.get("event") == "command" and r.get("id") == ident), None)
            if start is None:
                return None
            for i in range(start, len(records)):
                r = records[i]
                if r.get("event") == "command_done" and r.get("id") == ident:
                    return records[start:i + 1]
            return None
        out = self.wait_for(finished, timeout)
        assert out, f"the host did not finish command {body}"
        return out

    def notify(self, function, **kw):
        return self.command("notify", function=function, **kw)

    def windows(self):
        """The host window's descendants as uidriver lists them (rects in
        the host window's client coordinates)."""
        code, out = h.UiDriver().run("list", "--title", h.HOST_TITLE)
        assert code == 0, out
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    def screenshot(self, path):
        return h.UiDriver().screenshot(h.HOST_TITLE, path)

    def alive(self):
        return self.proc is not None and self.proc.running()

    def close(self):
        if self.proc is not None:
            self.proc.close()


def edit_skin(archive, transform):
    """Rewrites the skin archive `archive` (Skin_Fast.dll, a ZIP) in place with
    newui.xml replaced by transform(text); every other entry stays as it is."""
    archive = Path(archive)
    with zipfile.ZipFile(archive) as z:
        entries = [(info, z.read(info)) for info in z.infolist()]
    name = next(i.filename for i, _ in entries if i.filename.lower().endswith("/newui.xml"))
    text = transform(next(data for i, data in entries if i.filename == name).decode("utf-8"))
    tmp = archive.with_suffix(".tmp")
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in entries:
            z.writestr(info, text.encode("utf-8") if info.filename == name else data)
    os.replace(tmp, archive)


def configure_skin(archive, values):
    """Rewrites the skin archive `archive` in place with elements of
    newui.xml's ROOT/APPCONFIG replaced or added: `values` maps an element name
    to its attributes (a str is its VALUE). Every other byte stays as it is
    (the packer's --appconfig does the same at build time)."""
    edit_skin(archive, lambda text: skinconfig.set_appconfig(text, values))


def wait(seconds):
    time.sleep(seconds)
