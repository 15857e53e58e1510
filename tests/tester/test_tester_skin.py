"""The tester's skin as the built TarvoTest.exe carries it: the ZIP archive of
resource 102, type "PLOV001", read back from the program. Every named control
the main window's flow uses is listed below with its page, its kind and its
skin text, and checked against the archive: the page files in ContentLayout's
order, the four item files, and every picture a skin file names (the skin
files at the archive's root, the website pages' pictures under httpResult/).

Run with NORVIX_EXE_TARVOTEST naming the built program (or
NORVIX_TESTER_SKIN_ZIP naming a packed archive); -v lists each control as a
subtest."""
import io
import os
import sys
import unittest
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import pe  # noqa: E402

SKIN_TYPE, SKIN_ID = "PLOV001", 102

# Skin TYPE values (any letter case) that make a control of each kind.
KINDS = {
    "label": {"label", "static", "text"},
    "picture": {"label", "static", "control"},  # a control showing a skin picture
    "button": {"button"},
    "option": {"option", "checkbox"},
    "progress": {"progress", "progressbar"},
    "list": {"list"},
    "tile": {"tilelayout"},
    "tab": {"tablayout"},
    "edit": {"edit", "textedit"},
    # The engine's embedded web browser control.
    "browser": {"htmlview"},
}

# (index, file, {name: (kind, skin text or None)}, other texts the page shows)
PAGES = [
    (0, "Wait.xml", {}, []),
    (1, "Norvix.xml", {
        "lblUserAccount": ("label", None),
        "lblUserBroadband": ("label", None),
        "lblUserRegion": ("label", None),
        "lblUserIP": ("label", None),
        "lblLanType": ("label", None),
        "btnSpeedPrepare": ("button", "测速准备"),
    }, []),
    (2, "LanMode.xml", {
        "lblDeviceCount": ("label", None),
        "lblDeviceTooltip": ("label", None),
        "btnDeviceList": ("button", "设备列表"),
        "lblSpeedCountLAN": ("label", None),
        "lblLanProgramTooltip": ("label", None),
        "btnLanProgramList": ("button", "程序列表"),
        "optLanAgreeLicense": ("option", None),
        "btnNorvixLicense": ("button", None),
        "btnLanStartSpeedTest": ("button", "开始测速"),
    }, []),
    (3, "DslMode.xml", {
        "lblSpeedCountDSL": ("label", None),
        "lblDslProgramTooltip": ("label", "若保持其运行，将很可能造成测速结果偏差。"),
        "btnDslProgramList": ("button", "程序列表"),
        "optDialAgreeLicense": ("option", None),
        "btnNorvixLicense": ("button", None),
        "btnDslStartSpeedTest": ("button", "开始测速"),
    }, []),
    (4, "Testing.xml", {
        "lblSpeedTestingTitle": ("label", None),
        "progressSpeedTesting": ("progress", None),
        "lblSpeedTestingText": ("label", None),
    }, []),
    (5, "Result.xml", {
        "lblTestResultTitle": ("label", None),
        "progressTestResult": ("progress", None),
        "ctrlResultRef": ("picture", None),
        "lblSpeedTestResultConclusion": ("label", None),
        "btnRetrySpeed": ("button", "再测一次"),
        "btnReference": ("button", None),
        "btnFAQ": ("button", None),
        "btnHttpTest": ("button", "定点测速"),
    }, []),
    (6, "License.xml", {
        "browserNorvixLicense": ("browser", None),
        "btnReturn": ("button", "返 回"),
    }, []),
    (7, "ProgramList.xml", {
        "programList": ("list", None),
        "btnReturn": ("button", "返回"),
    }, ["名称", "描述"]),
    (8, "NetworkList.xml", {
        "onlineDeviceList": ("list", None),
        "btnReturn": ("button", "返回"),
    }, ["设备名称（电脑手机等可联网设备）", "设备的IP地址"]),
    (9, "FAQ.xml", {
        "btnReturn": ("button", "返回"),
    }, []),
    (10, "SpeedTable.xml", {
        "lblSpeedTableText": ("label", None),
        "btnReturn": ("button", "返 回"),
    }, ["网速参考", "带宽与网速的标准换算是1MB=128KB/s，下表为带宽对应的测速结果达标值："]),
    (11, "OutOfRange.xml", {
        "btnExit": ("button", "关 闭"),
    }, []),
    (12, "NetworkError.xml", {
        "btnRetry": ("button", "重 试"),
    }, []),
    (13, "ServerBusy.xml", {
        "lblBusyText": ("label", "测速服务器烦忙, 等待30秒后再试"),
        "progressBusy": ("progress", None),
        "btnClose": ("button", "关闭程序"),
    }, []),
    (14, "HttpWebSites.xml", {
        "websiteLayout": ("tile", None),
        "edtWebsite": ("edit", None),
        "btnAddWebSite": ("button", "添加"),
        "btnHttpTestSpeed": ("button", None),
        "btnDownloadTest": ("button", "网络测速"),
    }, ["默认网站不可编辑, 可根据您的喜好添加新的网址, 加入测试.", "输入要添加的网址"]),
    (15, "HttpTestSpeed.xml", {
        "lblhttpTestState": ("label", "正在测速中..."),
        "btnHttpTestReturn": ("button", None),
        "httpResultLayout": ("tile", None),
    }, ["测速网址", "响应时间", "访问速度"]),
    (16, "InputAccount.xml", {
        "txtInputAccount": ("edit", None),
        "lblMustInputText": ("picture", None),
        "btnInputAccount": ("button", "确 定"),
    }, ["请输入您的宽带帐号："]),
]

# Pictures the flow names itself, and the ones each page shows.
PAGE_PICTURES = {11: "NoNorvixUser.png", 12: "Faild.png"}
FLOW_PICTURES = ["ResultReference20.png", "ResultReference50.png", "ResultReference100.png",
                 "httpResult/xtb_01.gif", "httpResult/xtb_02.gif", "httpResult/xtb_03.gif",
                 "httpResult/close.png"]

# (file, root element name or None, root size or None, {name: (kind, text, size)})
ITEMS = [
    ("NetworkListItem.xml", None, None, {
        "lblMAC": ("label", None, None),
        "lblDeviceName": ("label", None, None),
        "lblAddress": ("label", None, None),
    }, ["网卡地址："]),
    ("ProgramListItem.xml", None, None, {
        "lblProcessName": ("label", None, (180, None)),
        "lblProcessDescription": ("label", None, (280, None)),
        "btnCloseProgram": ("button", None, None),
    }, []),
    ("WebsiteItem.xml", "WebsiteItem", (180, 30), {
        "lbWebsiteUrl": ("label", "url", (150, None)),
        "btnDelWebsite": ("button", None, (16, 16)),
    }, []),
    ("WebsiteTestSpeedItem.xml", "WebsiteTestSpeedItem", (560, 30), {
        "lblIcon": ("label", None, (12, 12)),
        "lblUrlText": ("label", None, (153, None)),
        "progressSpeed": ("progress", None, (150, 15)),
        "lblTime": ("label", "0.3秒", None),
        "lblEffect": ("label", "很好", None),
    }, []),
]

# Hidden in the delivered skin (the others as the page's layout wants).
HIDDEN = {("MainWnd.xml", "btnMin"), ("Norvix.xml", "lblUserRegion"), ("Result.xml", "btnHttpTest"),
          ("WebsiteItem.xml", "btnDelWebsite")}
RANGES = {"progressSpeedTesting": (0, 100), "progressTestResult": (0, 450),
          "progressSpeed": (0, 100)}


def attr(element, name, default=None):
    """An attribute by name in any letter case."""
    for key, value in element.attrib.items():
        if key.lower() == name.lower():
            return value
    return default


def size_of(element):
    parts = (attr(element, "SIZE") or "").split(",")
    if len(parts) != 2:
        return None
    return int(parts[0]), int(parts[1])


class TesterSkinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.environ.get("NORVIX_TESTER_SKIN_ZIP"):
            # A packed archive on its own, for checking a skin before a build.
            data = Path(os.environ["NORVIX_TESTER_SKIN_ZIP"]).read_bytes()
        else:
            exe = Path(os.environ["NORVIX_EXE_TARVOTEST"])
            data = pe.PeFile(exe).resources().get((SKIN_TYPE, SKIN_ID))
            if data is None:
                raise AssertionError(f"no resource {SKIN_ID} of type {SKIN_TYPE} in {exe}")
        cls.archive = zipfile.ZipFile(io.BytesIO(data))
        cls.names = set(cls.archive.namelist())
        cls.trees = {}

    def tree(self, name):
        if name not in self.trees:
            self.assertIn(name, self.names, f"{name} is not at the archive's root")
            self.trees[name] = ET.fromstring(self.archive.read(name))
        return self.trees[name]

    def named(self, file, name):
        found = [e for e in self.tree(file).iter() if e.tag == name]
        self.assertTrue(found, f"{file}: no control named {name}")
        return found[0]

    def check_control(self, file, name, kind, text):
        element = self.named(file, name)
        control_type = (attr(element, "TYPE") or "").lower()
        self.assertIn(control_type, KINDS[kind], f"{file}/{name}: TYPE {control_type!r}")
        if text is not None:
            self.assertEqual(attr(element, "TITLE"), text, f"{file}/{name}")
        if kind == "picture":
            self.assertTrue(attr(element, "BGFILE"), f"{file}/{name} shows no picture")
        if (file, name) in HIDDEN:
            self.assertEqual(attr(element, "VISIBLE", "TRUE").upper(), "FALSE",
                             f"{file}/{name} is hidden in the delivered skin")
        if name in RANGES:
            low = int(attr(element, "MINVALUE", "0"))
            high = int(attr(element, "MAXVALUE", "100"))
            self.assertEqual((low, high), RANGES[name], f"{file}/{name} range")
        return element

    def check_texts(self, file, texts):
        titles = {attr(e, "TITLE") for e in self.tree(file).iter()}
        for text in texts:
            self.assertIn(text, titles, f"{file}: no text {text!r}")

    def test_main_window(self):
        main = self.tree("MainWnd.xml")
        window = next(e for e in main.iter() if size_of(e) == (623, 543))
        self.assertEqual(attr(window, "ROUND"), "5,5")
        self.check_control("MainWnd.xml", "btnClose", "button", None)
        self.check_control("MainWnd.xml", "btnMin", "button", None)
        self.assertIn("Norvix宽带测速器", {attr(e, "TITLE") for e in main.iter()})
        layout = self.check_control("MainWnd.xml", "ContentLayout", "tab", None)
        pages = [attr(child, "FILE") for child in layout]
        self.assertEqual(pages, [file for _, file, _, _ in PAGES])

    def test_pages_and_their_controls(self):
        for index, file, controls, texts in PAGES:
            for name, (kind, text) in controls.items():
                with self.subTest(page=index, file=file, control=name, kind=kind):
                    self.check_control(file, name, kind, text)
            with self.subTest(page=index, file=file, texts=texts):
                self.check_texts(file, texts)
            if index in PAGE_PICTURES:
                with self.subTest(page=index, picture=PAGE_PICTURES[index]):
                    shown = {attr(e, "BGFILE") for e in self.tree(file).iter()}
                    self.assertIn(PAGE_PICTURES[index], shown)

    def test_items(self):
        for file, root_name, root_size, controls, texts in ITEMS:
            root = self.tree(file)
            with self.subTest(item=file):
                if root_name:
                    self.assertEqual(root.tag, root_name)
                    self.assertEqual(attr(root, "TYPE"), root_name)
                if root_size:
                    self.assertEqual(size_of(root), root_size)
                self.check_texts(file, texts)
            for name, (kind, text, size) in controls.items():
                with self.subTest(item=file, control=name, kind=kind):
                    element = self.check_control(file, name, kind, text)
                    if size:
                        actual = size_of(element)
                        self.assertIsNotNone(actual, f"{file}/{name} has no SIZE")
                        for want, got in zip(size, actual):
                            if want is not None:
                                self.assertEqual(got, want, f"{file}/{name} size")

    def test_every_named_picture_is_in_the_archive(self):
        skin_files = [n for n in self.names if n.lower().endswith(".xml")]
        for name in skin_files:
            self.assertNotIn("/", name, f"skin file {name} is not at the archive's root")
        wanted = set(FLOW_PICTURES) | set(PAGE_PICTURES.values())
        for name in skin_files:
            for element in ET.fromstring(self.archive.read(name)).iter():
                for value in element.attrib.values():
                    if value.lower().endswith((".png", ".gif", ".jpg", ".bmp")):
                        wanted.add(value.replace("\\", "/"))
        for picture in sorted(wanted):
            with self.subTest(picture=picture):
                self.assertIn(picture, self.names)


if __name__ == "__main__":
    unittest.main()
