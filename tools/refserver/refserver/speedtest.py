"""The speed-test server: three servlets answering ten commands with XML.

Each command answers from the scenario (section "speedtest"), falling back
to DEFAULT_COMMANDS, which walk a whole test run against the test nodes of
nodes.py on this same server. See the README for the scenario format.
"""

import copy
import json
import re
import threading
from datetime import datetime
from xml.sax.saxutils import escape, quoteattr

from .server import Response, Service

DEFAULT_PATH = "testspeed/"

SERVLETS = {
    "BBUserServlet": ("getUserAuthMode", "userAuth"),
    "TestSpeedServlet": ("saveEnvironmentPreDetectResult", "getAllTestSpeedNode",
                         "getTestSpeedNode", "saveTestSpeed", "getProductStandardRate"),
    "HttpTestSpeedServlet": ("getDefaultWebsites", "getTestSpeedLevel", "saveHttpTestSpeed"),
}

RESULT_DESCRIPTIONS = {
    "OK": "成功",
    "OK_GuestUser": "非本网用户",
    "Err_AuthFail": "认证失败",
    "Err_NoRecord": "没有记录",
    "Err_RegionIsNull": "区域为空",
    "Err_SystemIsBusy": "系统繁忙,请稍后再试",
}

# Keys of a command's reply that steer how it is sent; every other key is a
# child element of the reply root.
KNOBS = ("root", "defaults", "delay_ms", "drop", "status", "body", "malformed", "content_type")

# Element names of the items of the list fields.
ITEM_NAMES = {"nodes": "node", "productList": "product", "websites": "website",
              "httpTestSpeedLevels": "level"}

# Values that several replies share; a scenario overrides them under "vars".
DEFAULT_VARS = {
    "account": "ad051266668888",        # userAuth answers the typed account instead
    "contract_rate": "20971520",        # contracted down rate, bits per second
    "download": "size=1073741824&rate=655360",  # query of the default download URLs
}

DEFAULT_COMMANDS = {
    "getUserAuthMode": {"userAuthMode": "IP"},
    "userAuth": {
        "broadbandAccount": "{account}",
        "curServerTime": "{now}",
        "clientIp": "{host}",
        "clientPort": "52814",
        "regionId": "320500",
        "regionName": "苏州",
        "downRate": "{contract_rate}",
    },
    "saveEnvironmentPreDetectResult": {"environmentPreDetectId": "EPD{seq}"},
    "getAllTestSpeedNode": {
        "rule": "TCPDELAY",
        "nodes": [
            {"serverIp": "{nodes}/probe/1", "url": "{nodes}/download/1?{download}",
             "regionId": "320500", "id": "1"},
            {"serverIp": "{nodes}/probe/2", "url": "{nodes}/download/2?{download}",
             "regionId": "320500", "id": "2"},
        ],
    },
    "getTestSpeedNode": {
        "curServerTime": "{now}",
        "testSpeedTimes": "10",
        "threads": "4",
        "nodes": [
            {"id": "1", "url": "{nodes}/download/1?{download}", "passageId": "11",
             "regionId": "320500", "thread": "2"},
            {"id": "2", "url": "{nodes}/download/2?{download}", "passageId": "12",
             "regionId": "320500", "thread": "2"},
        ],
    },
    "saveTestSpeed": {
        "testspeedResult": "{verdict}",
        "resultId": "TS{seq}",
        "isStandards": "{isStandards}",
        "downRateAvg": "{downRateAvg}",
        "downRateTop": "{downRateTop}",
        "rate_avg": "{rate_avg}",
        "rate_top": "{rate_top}",
        "inComplaint": "0",
        "upRateTop": "{upRateTop}",
        "upRateAvg": "{upRateAvg}",
    },
    "getProductStandardRate": {
        "productList": [
            {"name": "4M宽带", "desc": "下行标准速率不低于460KB/秒"},
            {"name": "20M宽带", "desc": "下行标准速率不低于2304KB/秒"},
            {"name": "100M宽带", "desc": "下行标准速率不低于11520KB/秒"},
        ],
    },
    "getDefaultWebsites": {
        "websites": [
            {"id": "1", "logo": "{nodes}/logo/news.png", "name": "新闻门户",
             "url": "{nodes}/site/news"},
            {"id": "2", "logo": "{nodes}/logo/video.png", "name": "视频网站",
             "url": "{nodes}/site/video"},
            {"id": "3", "logo": "{nodes}/logo/shop.png", "name": "网上商城",
             "url": "{nodes}/site/shop"},
        ],
    },
    "getTestSpeedLevel": {
        "httpTestSpeedLevels": [
            {"id": "1", "name": "很好", "color": "#2db84d", "delay": "500", "isUpStandard": "true"},
            {"id": "2", "name": "良好", "color": "#8cc63f", "delay": "1000", "isUpStandard": "true"},
            {"id": "3", "name": "一般", "color": "#fc6703", "delay": "3000", "isUpStandard": "false"},
            {"id": "4", "name": "较差", "color": "#e60012", "delay": "10000",
             "isUpStandard": "false"},
        ],
    },
    "saveHttpTestSpeed": {},
}

BUSY_DEFAULTS = {"testSpeedWaitTimes": "5"}

_PLACEHOLDER = re.compile(r"\{(\w+)\}")
_DEFAULT_RESULTS = ("ok", "ok_guestuser")


def expand(text, values):
    """`text` with every {name} of `values` replaced; other braces stay."""
    return _PLACEHOLDER.sub(lambda m: str(values.get(m.group(1), m.group(0))), text)


def _text(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def rate_figures(document, contract_rate):
    """The verdict on a submitted "testSpeedResultJsonStr" document: rates in
    KB/s over its per-second records, and the share of the contracted rate
    (bits per second) that they reach, in percent."""
    steps = document.get("tsDownList") if isinstance(document, dict) else None
    steps = [s for s in steps if isinstance(s, dict)] if isinstance(steps, list) else []

    def numbers(key):
        out = []
        for step in steps:
            try:
                out.append(int(str(step.get(key, "0")).strip() or 0))
            except ValueError:
                out.append(0)
        return out or [0]

    down, up = numbers("curRate"), numbers("backUpRate")
    avg, top = sum(down) // len(down) // 1024, max(down) // 1024

    def percent(kb_per_second):
        return kb_per_second * 1024 * 8 * 100 // contract_rate if contract_rate > 0 else 0

    standard = contract_rate > 0 and avg * 1024 * 8 * 10 >= contract_rate * 9
    return {
        "downRateAvg": avg, "downRateTop": top,
        "upRateAvg": sum(up) // len(up) // 1024, "upRateTop": max(up) // 1024,
        "rate_avg": percent(avg), "rate_top": percent(top),
        "isStandards": 1 if standard else 0,
        "verdict": "达标" if standard else "未达标",
    }


def submitted_json(request, field):
    """The JSON document of the form field `field`, as the form decodes it
    (None when missing or not JSON)."""
    text = ((request.form or {}).get(field) or [""])[0]
    try:
        return json.loads(text)
    except ValueError:
        return None


class SpeedTestService(Service):
    """The servlets "BBUserServlet", "TestSpeedServlet" and
    "HttpTestSpeedServlet" below "/" + the scenario's "path"."""
    name = "speedtest"

    def __init__(self, scenario=None, port=None):
        super().__init__(scenario)
        self.path = self.scenario.get_path("speedtest", "path", default=DEFAULT_PATH)
        if not isinstance(self.path, str):
            raise ValueError("speedtest.path must be a string")
        self.prefix = "/" + self.path  # the client joins base URL and path as written
        # The port that node addresses point at; None takes it from the Host
        # header, which carries the port the client connected to.
        self.port = port
        self._lock = threading.Lock()
        self._calls = {}

    def calls(self, command):
        """How often `command` has been answered so far."""
        with self._lock:
            return self._calls.get(command, 0)

    def handle(self, request):
        servlet = request.path[len(self.prefix):]
        if servlet not in SERVLETS:
            return None
        command = (request.query.get("do") or [""])[0]
        if command not in SERVLETS[servlet]:
            return self._xml_response("response", [
                ("result", "Err_UnknownCommand"),
                ("resultDesc", f"{servlet} has no command {command!r}")], {})
        with self._lock:
            seq = self._calls[command] = self._calls.get(command, 0) + 1
        setup = self._reply_setup(command, seq)
        values = self._values(request, command, seq)
        return self._reply(command, setup, values)

    def _reply_setup(self, command, seq):
        """Call `seq` (1-based) of `command`: its scenario entry (an object, or
        a list whose last item repeats), over the entry "*" for all commands."""
        commands = self.scenario.get_path("speedtest", "commands", default={}) or {}
        entry = commands.get(command, {})
        if isinstance(entry, list):
            entry = entry[min(seq, len(entry)) - 1] if entry else {}
        setup = dict(commands.get("*", {}) or {})
        setup.update(entry or {})
        return setup

    def _origin_port(self, request):
        if self.port is not None:
            return self.port
        host = request.header("Host", "")
        match = re.fullmatch(r"(?:\[[^\]]*\]|[^:]*)(?::(\d+))?", host.strip())
        return int(match.group(1)) if match and match.group(1) else 80

    def _values(self, request, command, seq):
        port = self._origin_port(request)
        origin = f"http://127.0.0.1:{port}"
        values = {"host": "127.0.0.1", "port": port, "origin": origin,
                  "nodes": origin + "/testnode", "seq": seq,
                  "now": datetime.now().strftime("%Y-%m-%d %H:%M:%S")}
        user_vars = dict(DEFAULT_VARS)
        user_vars.update(self.scenario.get_path("speedtest", "vars", default={}) or {})
        values.update({k: expand(_text(v), values) for k, v in user_vars.items()})
        if command == "userAuth":
            typed = ((request.form or {}).get("broadbandAccount") or [""])[0]
            if typed:
                values["account"] = typed
        if command == "saveTestSpeed":
            try:
                contract = int(values["contract_rate"])
            except ValueError:
                contract = 0
            document = submitted_json(request, "testSpeedResultJsonStr")
            values.update(rate_figures(document, contract))
        return values

    def _reply(self, command, setup, values):
        result = setup.get("result", "OK")
        fields = [(k, v) for k, v in setup.items() if k not in KNOBS
                  and k not in ("result", "resultDesc")]
        use_defaults = setup.get("defaults")
        if use_defaults is None:
            use_defaults = isinstance(result, str) and result.lower() in _DEFAULT_RESULTS
        base = {}
        if isinstance(result, str) and result.lower() == "err_systemisbusy":
            base.update(BUSY_DEFAULTS)
        if use_defaults:
            base.update(copy.deepcopy(DEFAULT_COMMANDS[command]))
        base.update(fields)

        children = []
        if result is not None:
            children.append(("result", result))
        desc = setup.get("resultDesc", RESULT_DESCRIPTIONS.get(result, ""))
        if desc is not None:
            children.append(("resultDesc", desc))
        children += [(k, v) for k, v in base.items() if v is not None]

        response = self._xml_response(setup.get("root", "response"), children, values)
        if "body" in setup:
            response.body = expand(_text(setup["body"]), values).encode("utf-8")
        elif setup.get("malformed"):
            # The closing tag of the root is left out.
            response.body = response.body[:response.body.rindex(b"</")]
        response.status = int(setup.get("status", 200))
        if "content_type" in setup:
            response.headers = [("Content-Type", setup["content_type"])]
        response.delay_ms = int(setup.get("delay_ms", 0))
        response.drop = bool(setup.get("drop", False))
        return response

    def _xml_response(self, root, children, values):
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', f"<{root}>"]
        for name, value in children:
            if isinstance(value, list):
                item_name = ITEM_NAMES.get(name, "item")
                lines.append(f"  <{name}>")
                for item in value:
                    item = dict(item)
                    element = item.pop("_element", item_name)
                    attrs = "".join(f" {k}={quoteattr(expand(_text(v), values))}"
                                    for k, v in item.items() if v is not None)
                    lines.append(f"    <{element}{attrs}/>")
                lines.append(f"  </{name}>")
            else:
                lines.append(f"  <{name}>{escape(expand(_text(value), values))}</{name}>")
        lines.append(f"</{root}>")
        body = ("\n".join(lines) + "\n").encode("utf-8")
        return Response(headers=[("Content-Type", "text/xml; charset=UTF-8")], body=body)
