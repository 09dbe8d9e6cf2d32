#!/usr/bin/python3
"""The web selector's page in a real headless Chromium (Debian's chromium,
chromium-driver and python3-selenium), as a customer uses it with the
keyboard and the mouse at 1280 and 375 px: a job typed and selected, its
data, warnings, chart and band table, the sheet downloaded for the job the
result shows, messages in view with the focus on them, the job saved and
opened, a link that carries it, the entry help, the phone and print layouts,
and axe-core (from the npm registry, scripts/fetch-npm) over the page in its
states: no WCAG 2.1 A/AA violation.

    tests/web/web_page_test.py [BIN_DIR] [SHOTS_DIR]

BIN_DIR holds korvash-web (default build/bin); axe-core is read from
BIN_DIR/../npm/axe-core. With SHOTS_DIR the page is saved as PNG at 1280 px
and at 375 px: a result, a refusal and the warnings.
"""

import base64
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from openapi_check import Contract  # noqa: E402

BIN_DIR = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
SHOTS = sys.argv[2] if len(sys.argv) > 2 else ""
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
AXE = os.path.join(BIN_DIR, "..", "npm", "axe-core", "axe.min.js")

# 1780 rpm inside the 3X lockout band of the shaft selected for it.
BAND_JOB = {"MotorHP": "50", "MotorSpeed": "1780", "DBSE": "60", "FanBlades": "6", "Ratio": "6"}
# A span no tube bridges at this speed: the run ends at "Tube Limit".
TUBE_LIMIT_JOB = {"MotorHP": "50", "MotorSpeed": "1480", "DBSE": "220", "FanBlades": "8", "Ratio": "6"}
TUBE_LIMIT_TEXT = "Tube Limit: Contact Tervane Gear Company directly for this application."


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def contrast(a, b):
    def luminance(rgb):
        channels = []
        for value in rgb:
            value /= 255
            channels.append(value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4)
        return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2]
    high, low = sorted([luminance(a), luminance(b)], reverse=True)
    return (high + 0.05) / (low + 0.05)


def rgb_of(css):
    return tuple(int(v) for v in re.findall(r"\d+", css)[:3])


class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.contract = Contract(os.path.join(SOURCE, "web", "openapi.json"))
        with open(AXE, encoding="utf-8") as f:
            cls.axe_source = f.read()
        cls.scratch = tempfile.TemporaryDirectory(prefix="korvash-web-page-")
        cls.port = free_port()
        cls.base = f"http://127.0.0.1:{cls.port}"
        cls.log_path = os.path.join(cls.scratch.name, "service.log")
        cls.log = open(cls.log_path, "w")
        cls.service = subprocess.Popen(
            [os.path.join(BIN_DIR, "korvash-web"), "--listen", f"127.0.0.1:{cls.port}", "--threads", "2"],
            stderr=cls.log)
        for _ in range(100):
            try:
                urllib.request.urlopen(cls.base + "/healthz", timeout=1)
                break
            except OSError:
                time.sleep(0.05)
        cls.downloads = os.path.join(cls.scratch.name, "downloads")
        os.mkdir(cls.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--window-size=1280,800",
                     "--user-data-dir=" + os.path.join(cls.scratch.name, "profile")):
            options.add_argument(flag)
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.service.terminate()
        cls.service.wait(10)
        cls.log.close()
        cls.scratch.cleanup()

    # --- the browser ----------------------------------------------------

    def load(self, width=1280, height=800, address="/"):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
        self.driver.get("about:blank")
        self.driver.get(self.base + address)
        WebDriverWait(self.driver, 10).until(lambda d: d.find_elements(By.ID, "f-CustName"))

    def by_id(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def active_id(self):
        return self.driver.execute_script("return document.activeElement ? document.activeElement.id : ''")

    def keys(self, *keys):
        webdriver.ActionChains(self.driver).send_keys(*keys).perform()

    def tab_to(self, element_id):
        """Moves the focus with Tab alone until it reaches the control."""
        for _ in range(120):
            if self.active_id() == element_id:
                return
            self.keys(Keys.TAB)
        self.fail(f"Tab never reached {element_id}")

    def type_into(self, element_id, text):
        self.tab_to(element_id)
        self.keys(text)

    def type_job(self):
        self.driver.find_element(By.TAG_NAME, "h1").click()
        self.type_into("f-CustName", "Acme Cooling")
        self.type_into("f-Location", "Łódź")
        self.type_into("f-MotorHP", "100")
        self.type_into("f-MotorSpeed", "1780")
        self.type_into("f-DBSE", "80")
        self.type_into("f-FanBlades", "8")
        self.type_into("f-Ratio", "10")
        # The gear drive's shaft from its list, by typing its first characters.
        self.tab_to("f-DriveShaftText")
        self.keys("1.625")

    def fill(self, job):
        """Types each value into its field (a real key for each character)
        and picks list entries, in the form's order."""
        for name, value in job.items():
            control = self.by_id("f-" + name)
            if control.tag_name == "select":
                Select(control).select_by_value(value)
            elif control.get_attribute("type") == "checkbox":
                if control.is_selected() != value:
                    control.click()
            else:
                # Select what the box holds, then type over it: one round
                # trip to the browser.
                control.send_keys(Keys.CONTROL, "a", Keys.NULL, value if value else Keys.DELETE)

    def select_job(self, expect_result=True):
        self.by_id("select").click()
        if expect_result:
            WebDriverWait(self.driver, 15).until(
                lambda d: not d.find_element(By.ID, "result").get_attribute("hidden")
                and d.find_elements(By.CSS_SELECTOR, "#chart svg")
                and "stale" not in d.find_element(By.ID, "result").get_attribute("class"))
            return self.by_id("model").text
        return None

    def select_by_keyboard(self):
        self.tab_to("select")
        self.keys(Keys.ENTER)
        WebDriverWait(self.driver, 15).until(
            lambda d: d.find_element(By.ID, "model").text and d.find_elements(By.CSS_SELECTOR, "#chart svg"))
        return self.by_id("model").text

    def summary(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#summary dd, #parts td, #notes li')].map(e => e.textContent)")

    def shot(self, name):
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        metrics = self.driver.execute_cdp_cmd("Page.getLayoutMetrics", {})
        size = metrics["cssContentSize"]
        image = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
        with open(os.path.join(SHOTS, name), "wb") as f:
            f.write(base64.b64decode(image["data"]))

    def downloaded(self, name, before=None, timeout=15):
        path = os.path.join(self.downloads, name)
        WebDriverWait(self.driver, timeout).until(
            lambda d: os.path.exists(path) and os.path.getsize(path) > 0
            and (before is None or os.path.getmtime(path) != before))
        time.sleep(0.2)
        return path

    def clear_downloads(self):
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))

    def axe(self, state):
        """axe-core over the page as it stands: no WCAG 2.1 A or AA rule may
        be violated."""
        self.driver.execute_script(self.axe_source)
        result = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']},
                               resultTypes: ['violations']})
              .then(r => done({violations: r.violations.map(v => ({id: v.id, help: v.help,
                                  nodes: v.nodes.map(n => n.target.join(' ') + ': ' + n.failureSummary)})),
                               passes: r.passes.length}))
              .catch(e => done({error: String(e)}));""")
        self.assertNotIn("error", result, result)
        self.assertEqual(result["violations"], [], f"axe-core in {state}")
        # axe ran its rules: a run that checked nothing would pass as well.
        self.assertGreater(result["passes"], 10, state)

    def api(self, path, job):
        """The API's answer for a JSON job, checked against its description."""
        request = urllib.request.Request(self.base + path, json.dumps(job).encode(),
                                         {"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request) as response:
                status, body, kind = response.status, response.read(), response.headers["Content-Type"]
        except urllib.error.HTTPError as error:
            status, body, kind = error.code, error.read(), error.headers["Content-Type"]
        self.contract.check("POST", path, status, kind, body.decode())
        return status, json.loads(body)

    # --- the tests --------------------------------------------------------

    def test_a_job_typed_by_keyboard_is_selected_and_its_sheet_downloaded(self):
        self.load(1280)
        self.clear_downloads()
        self.type_job()
        self.assertEqual(self.by_id("f-DriveShaftText").get_attribute("value"), "1.625 in")
        model = self.select_by_keyboard()
        self.assertRegex(model, r"^TQ\d+ \d+[MLX]$")
        # The result takes the focus and the view.
        self.assertEqual(self.active_id(), "result-title")
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "#bands tbody tr"))
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "#notes li"))
        # The page's answer is the API's answer for the same job.
        job = {"CustName": "Acme Cooling", "Location": "Łódź", "MotorHP": "100", "MotorSpeed": "1780", "DBSE": "80",
               "FanBlades": "8", "Ratio": "10", "DriveShaftText": "1.625 in"}
        status, answer = self.api("/api/select", job)
        self.assertEqual(status, 200)
        self.assertEqual(answer["model"], model)
        # What the sheet's first two pages hold, in the units typed.
        fields = answer["quote_fields"]
        shown = {e.get_attribute("data-field"): e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#summary dd")}
        self.assertEqual(shown["txtDSSize"], fields["txtDSSize"])
        self.assertEqual(shown["CriticalSpeed"], fields["CriticalSpeed"] + " rpm")
        self.assertEqual(shown["MaxTQ"], fields["MaxTQ"] + " in-lb")
        self.assertEqual(shown["WR2"], fields["WR2"] + " lb-in²")
        self.assertEqual(shown["txtOVRLength"], fields["txtOVRLength"])
        self.assertEqual(shown["txtGearHubPN"], fields["txtGearHubPN"])
        parts = [r.text for r in self.driver.find_elements(By.CSS_SELECTOR, "#parts tbody tr")]
        self.assertEqual(len(parts), 5)
        self.assertIn(fields["txtFlexDiscPN"], parts[1])
        self.assertTrue(parts[1].endswith(" 2"), parts[1])
        # The page's own next step, not the desktop's fax instruction.
        self.assertNotIn("fax", self.by_id("result").text)
        self.assertIn("ask for a quote", self.by_id("next-step").text)
        self.shot("web-1280.png")

        self.tab_to("download")
        self.keys(Keys.ENTER)
        sheet = self.downloaded("KORVASH Selection Sheet.pdf")
        with open(sheet, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        text = subprocess.run(["pdftotext", "-layout", sheet, "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn(model, text)
        # No cookies at any point.
        self.assertEqual(self.driver.get_cookies(), [])

    def test_an_edit_after_a_result_greys_it_and_the_sheet_is_the_results(self):
        self.load(1280)
        self.clear_downloads()
        self.fill({"MotorHP": "75", "MotorSpeed": "1780", "DBSE": "80", "FanBlades": "8", "Ratio": "10"})
        small = self.select_job()
        self.fill({"MotorHP": "300"})
        result = self.by_id("result")
        self.assertIn("stale", result.get_attribute("class"))
        stale = self.by_id("stale")
        self.assertTrue(stale.is_displayed())
        self.assertEqual(stale.text, "Select Driveshaft again to update the result")
        download = self.by_id("download")
        self.assertFalse(download.is_enabled())
        # Not even a click the browser lets through fetches a sheet.
        self.driver.execute_script("document.getElementById('download').click()")
        time.sleep(1.5)
        self.assertEqual(os.listdir(self.downloads), [])
        large = self.select_job()
        self.assertNotEqual(large, small)
        self.assertNotIn("stale", result.get_attribute("class"))
        self.assertFalse(stale.is_displayed())
        download.click()
        sheet = self.downloaded("KORVASH Selection Sheet.pdf")
        text = subprocess.run(["pdftotext", "-layout", sheet, "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn(large, text)
        self.assertNotIn(small, text)

    def test_a_tube_limit_is_told_beside_the_button_in_view_with_the_focus(self):
        self.load(1280, 800)
        self.fill(TUBE_LIMIT_JOB)
        self.tab_to("select")
        self.keys(Keys.ENTER)
        status = self.by_id("status")
        WebDriverWait(self.driver, 10).until(lambda d: status.text)
        self.assertEqual(status.text, TUBE_LIMIT_TEXT)
        self.assertEqual(self.active_id(), "status")
        self.assertEqual(status.get_attribute("role"), "status")
        box = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect(); return [r.top, r.bottom, window.innerHeight]", status)
        self.assertGreaterEqual(box[0], 0, box)
        self.assertLessEqual(box[1], box[2], box)
        # The message stands next to the button.
        button = self.driver.execute_script("return arguments[0].getBoundingClientRect().top",
                                            self.by_id("select"))
        self.assertLess(abs(button - box[0]), 80)
        self.shot("web-refused-1280.png")
        self.axe("a run that ended at Tube Limit")
        # The next Tab stays in the page.
        self.keys(Keys.TAB)
        self.assertNotIn(self.driver.execute_script("return document.activeElement.tagName"), ("BODY", "HTML"))
        self.assertTrue(self.by_id("result").get_attribute("hidden"))

    def test_a_refused_value_shows_its_message_beside_the_field(self):
        self.load(1280)
        self.driver.find_element(By.TAG_NAME, "h1").click()
        self.type_into("f-FanBlades", "60")
        message = self.by_id("m-FanBlades")
        WebDriverWait(self.driver, 5).until(lambda d: message.text)
        self.assertIn("49", message.text)
        field = self.by_id("f-FanBlades")
        self.assertEqual(field.get_attribute("aria-invalid"), "true")
        self.assertIn("m-FanBlades", field.get_attribute("aria-describedby").split())
        self.keys(Keys.BACKSPACE, Keys.BACKSPACE, "8")
        self.type_into("f-FanSpeed", "1200")
        speed_message = self.by_id("m-FanSpeed")
        self.assertEqual(speed_message.text, "Fan Speed: please enter 0, or a number from 1 to 1000 rpm.")
        # A value only the windows' rules refuse, with the motor speed known,
        # comes back from the service, in the field's words: a 1 rpm fan on a
        # 1780 rpm motor is a ratio of 1780.
        self.keys(*[Keys.BACKSPACE] * 4, "1")
        self.assertEqual(speed_message.text, "")
        self.type_into("f-MotorHP", "100")
        self.type_into("f-MotorSpeed", "1780")
        self.type_into("f-DBSE", "80")
        self.tab_to("select")
        self.keys(Keys.ENTER)
        WebDriverWait(self.driver, 10).until(lambda d: speed_message.text)
        self.assertEqual(speed_message.text, "Fan Speed: please enter a number from 1.78 to 1000 rpm.")
        self.assertEqual(self.active_id(), "f-FanSpeed")
        self.assertEqual(self.by_id("status").text, speed_message.text)

    def test_entry_help_limits_in_the_unit_chosen_and_required_marks(self):
        self.load(1280)
        hint = self.by_id("h-MotorHP")
        self.assertTrue(hint.text.endswith(" to 375 hp."), hint.text)
        Select(self.by_id("f-MotorPowerUnits")).select_by_value("kW")
        self.assertTrue(hint.text.endswith(" to 375 kW."), hint.text)
        self.fill({"MotorHP": "55.5"})
        self.assertTrue(self.by_id("m-MotorHP").text.startswith("Motor Power: please enter "), self.by_id("m-MotorHP").text)
        self.assertIn("whole number", self.by_id("m-MotorHP").text)
        self.assertIn("375 kW", self.by_id("m-MotorHP").text)
        Select(self.by_id("f-DBSEUnits")).select_by_value("mm")
        self.fill({"DBSE": "300000"})
        self.assertIn("6350 mm", self.by_id("m-DBSE").text)
        self.assertIn("6350 mm", self.by_id("h-DBSE").text)
        self.assertNotIn("in.", self.by_id("m-DBSE").text)
        self.fill({"DBSE": "120,5"})
        self.assertIn("use a period as the decimal marker", self.by_id("m-DBSE").text)
        # Spaces around a number are no error, here or at the service.
        self.fill({"DBSE": "2032 "})
        self.assertEqual(self.by_id("m-DBSE").text, "")
        self.fill({"FanSpeed": "1200"})
        self.assertIn("1000 rpm", self.by_id("m-FanSpeed").text)
        # Help where customers ask, required fields marked.
        for name in ("DBSE", "ServiceFactor", "MotorKW", "DriveKW", "RFQ", "Ratio"):
            self.assertTrue(self.by_id("d-" + name).text, name)
            self.assertIn("d-" + name, self.by_id("f-" + name).get_attribute("aria-describedby"))
        required = self.driver.execute_script(
            "return [...document.querySelectorAll('[aria-required=true]')].map(e => e.id).sort()")
        self.assertEqual(required, ["f-DBSE", "f-FanBlades", "f-FanSpeed", "f-MotorHP", "f-MotorSpeed", "f-Ratio"])
        self.assertIn("Drive Ratio", self.by_id("h-FanSpeed").text)

    def test_a_lockout_band_job_warns_in_words_above_the_result(self):
        self.load(1280)
        self.fill(BAND_JOB)
        self.select_job()
        warnings = self.driver.find_elements(By.CSS_SELECTOR, "#warnings li")
        self.assertEqual(len(warnings), 1)
        self.assertTrue(warnings[0].text.startswith("Runs inside the 3X lockout band: "), warnings[0].text)
        self.assertIn("holds the running speed of 1780 rpm", warnings[0].text)
        # First, and in the analysis' worst colour (the chart's colour of a
        # band that holds a running speed).
        top = lambda e: self.driver.execute_script("return arguments[0].getBoundingClientRect().top", e)
        self.assertLess(top(warnings[0]), top(self.by_id("model")))
        self.assertEqual(rgb_of(warnings[0].value_of_css_property("color")), (190, 0, 0))
        self.assertIn("rgb(190,0,0)", self.driver.execute_script(
            "return document.querySelector('#chart svg').outerHTML").replace(" ", ""))
        # The flags as words, the band that holds the speed marked, the
        # margins under the chart.
        table = self.by_id("bands").text
        self.assertIn("holds the running speed", table)
        self.assertNotIn("running-speed-conflict", table)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#bands tr.conflict")), 1)
        margins = self.driver.find_elements(By.CSS_SELECTOR, "#margins li")
        self.assertTrue(margins)
        self.assertIn(" against ", margins[0].text)
        self.assertGreater(top(margins[0]), top(self.by_id("chart")))
        self.shot("web-warnings-1280.png")
        self.axe("a result with a warning")
        self.load(375, 740, "/")
        self.fill(BAND_JOB)
        self.select_job()
        self.shot("web-warnings-375.png")

    def test_the_supply_frequency_changes_the_hz_columns(self):
        self.load(1280)
        self.fill(BAND_JOB)
        cells = {}
        for hz in ("50", "60"):
            Select(self.by_id("f-supply_hz")).select_by_value(hz)
            self.select_job()
            headers = [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, "#bands thead th")]
            self.assertIn("Low (Hz)", headers)
            column = headers.index("Low (Hz)")
            cells[hz] = [row.find_elements(By.TAG_NAME, "td")[column].text
                         for row in self.driver.find_elements(By.CSS_SELECTOR, "#bands tbody tr")]
            self.assertIn(f"Supply: {hz} Hz", self.by_id("analysis-summary").text)
        self.assertNotEqual(cells["50"], cells["60"])
        # The minimum drive speed and "no lockout speed" are on the page too.
        Select(self.by_id("f-supply_hz")).select_by_value("")
        self.fill({"NoLockout": True})
        self.assertNotEqual(self.select_job(), "TQ52 275M")
        self.assertTrue(self.by_id("f-min_speed_pct").get_attribute("value"))

    def test_save_job_then_open_job_gives_the_same_result(self):
        self.load(1280)
        self.clear_downloads()
        job = {"CustName": "Łódź Chłodnie", "MotorPowerUnits": "kW", "MotorHP": "75", "MotorSpeed": "1480",
               "DBSEUnits": "mm", "DBSE": "2032.5", "FanBlades": "8", "Ratio": "9.5", "DriveShaftText": "60 mm"}
        self.fill(job)
        model = self.select_job()
        summary = self.summary()
        self.by_id("save-job").click()
        saved = self.downloaded("KORVASH Job.dsd")
        with open(saved, "rb") as f:
            first = f.read().split(b"\r\n")
        self.assertEqual(first[0], "Łódź Chłodnie".encode())
        # The desktop's 32 lines, each ended by CR LF.
        self.assertEqual(len(first), 33)
        self.assertEqual(first[32], b"")
        self.assertIn("not saved in it", self.by_id("save-note").text)
        # A fresh page, the file opened into it.
        self.load(1280)
        self.assertEqual(self.by_id("f-MotorHP").get_attribute("value"), "")
        self.by_id("job-file").send_keys(saved)
        WebDriverWait(self.driver, 10).until(lambda d: "Opened" in d.find_element(By.ID, "job-status").text)
        for name, value in job.items():
            self.assertEqual(self.by_id("f-" + name).get_attribute("value"), value, name)
        self.assertEqual(self.select_job(), model)
        self.assertEqual(self.summary(), summary)
        # A file that is not a session file is told, not opened.
        other = os.path.join(self.scratch.name, "notes.dsd")
        with open(other, "w") as f:
            f.write("not a job\n")
        self.by_id("job-file").send_keys(other)
        WebDriverWait(self.driver, 10).until(lambda d: "cannot be opened" in d.find_element(By.ID, "job-status").text)
        self.assertEqual(self.by_id("f-MotorHP").get_attribute("value"), "75")

    def test_a_copied_link_opened_in_a_new_page_gives_the_same_result(self):
        self.load(1280)
        job = dict(BAND_JOB, CustName="Linked Cooling Ltd")
        self.fill(job)
        Select(self.by_id("f-supply_hz")).select_by_value("50")
        model = self.select_job()
        summary = self.summary()
        bands = self.by_id("bands").text
        self.by_id("copy-link").click()
        link = self.by_id("job-link").get_attribute("value")
        self.assertTrue(link.startswith(self.base + "/#"), link)
        self.assertIn("select=1", link)
        first = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        try:
            self.driver.get(link)
            WebDriverWait(self.driver, 15).until(lambda d: d.find_element(By.ID, "model").text)
            self.assertEqual(self.by_id("model").text, model)
            self.assertEqual(self.summary(), summary)
            # The supply the link carries (the session file has no line for it).
            self.assertEqual(self.by_id("bands").text, bands)
            self.assertEqual(self.by_id("f-CustName").get_attribute("value"), "Linked Cooling Ltd")
        finally:
            self.driver.close()
            self.driver.switch_to.window(first)
        # A reload keeps the form, as the address holds it.
        self.fill({"DBSE": "61"})
        self.driver.refresh()
        WebDriverWait(self.driver, 10).until(lambda d: d.find_element(By.ID, "f-DBSE").get_attribute("value") == "61")
        self.assertEqual(self.by_id("f-CustName").get_attribute("value"), "Linked Cooling Ltd")
        # The job never reached the service through the address.
        with open(self.log_path) as f:
            self.assertNotIn("Linked", f.read())

    def test_every_control_has_a_label_and_the_empty_form_passes_axe(self):
        self.load(1280)
        unlabelled = self.driver.execute_script("""
            return [...document.querySelectorAll('input, select, button')]
              .filter(c => c.type !== 'file' && !(c.labels && c.labels.length) && !c.textContent.trim())
              .map(c => c.id);""")
        self.assertEqual(unlabelled, [])
        self.axe("the empty form")

    def test_the_focus_ring_stands_out_three_to_one(self):
        self.load(1280)
        self.driver.find_element(By.TAG_NAME, "h1").click()
        for element_id in ("f-CustName", "f-MotorHP", "select", "save-job"):
            self.tab_to(element_id)
            style = self.driver.execute_script("""
                const e = document.activeElement, s = getComputedStyle(e);
                let b = e.parentElement, bg = 'rgba(0, 0, 0, 0)';
                while (b && (bg = getComputedStyle(b).backgroundColor) === 'rgba(0, 0, 0, 0)') b = b.parentElement;
                return [s.outlineStyle, s.outlineWidth, s.outlineColor, bg];""")
            self.assertEqual(style[0], "solid", element_id)
            self.assertGreaterEqual(float(style[1].rstrip("px")), 2, element_id)
            self.assertGreaterEqual(contrast(rgb_of(style[2]), rgb_of(style[3])), 3, (element_id, style))

    def test_a_phone_screen_shows_everything_without_sideways_scrolling(self):
        self.load(375, 740)
        self.type_job()
        self.select_by_keyboard()
        widths = self.driver.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth, window.innerWidth]")
        self.assertLessEqual(widths[0], widths[1], widths)
        self.assertEqual(widths[2], 375)
        # Every column of the band table is shown, without a scroller of its own.
        table = self.driver.execute_script("""
            const t = document.getElementById('bands');
            const cells = [...t.querySelectorAll('tbody td')];
            return [t.scrollWidth, t.clientWidth, cells.length,
                    cells.filter(c => c.getBoundingClientRect().width > 0 && c.getBoundingClientRect().right <= 375).length,
                    getComputedStyle(t).overflowX];""")
        self.assertLessEqual(table[0], table[1], table)
        self.assertEqual(table[2], table[3], table)
        self.assertNotIn(table[4], ("auto", "scroll"))
        self.shot("web-375.png")
        self.axe("a result at 375 px")
        # The chart enlarged: its smallest text at least 11 CSS px.
        self.by_id("enlarge").click()
        smallest = self.driver.execute_script("""
            const svg = document.querySelector('#chart-large svg');
            const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
            return Math.min(...[...svg.querySelectorAll('text')].map(t => Number(t.getAttribute('font-size')))) * scale;""")
        self.assertGreaterEqual(smallest, 11)
        self.assertTrue(self.by_id("chart-view").get_attribute("open") is not None)
        if SHOTS:
            self.driver.save_screenshot(os.path.join(SHOTS, "web-chart-375.png"))
        self.axe("the enlarged chart at 375 px")
        self.keys(Keys.ESCAPE)
        self.fill(TUBE_LIMIT_JOB)
        self.select_job(expect_result=False)
        WebDriverWait(self.driver, 10).until(lambda d: d.find_element(By.ID, "status").text == TUBE_LIMIT_TEXT)
        self.shot("web-refused-375.png")

    def test_the_result_prints_on_two_pages_without_the_form(self):
        self.load(1280)
        self.fill(BAND_JOB)
        model = self.select_job()
        pdf = base64.b64decode(self.driver.execute_cdp_cmd("Page.printToPDF", {"printBackground": False})["data"])
        path = os.path.join(self.scratch.name, "printed.pdf")
        with open(path, "wb") as f:
            f.write(pdf)
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
        pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        self.assertLessEqual(pages, 2)
        if SHOTS:
            subprocess.run(["pdftoppm", "-png", "-r", "60", path, os.path.join(SHOTS, "web-print")], check=True)
        text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn(model, text)
        self.assertIn("Runs inside the 3X lockout band", text)
        self.assertIn("holds the running speed", text)
        self.assertNotIn("Customer Name", text)
        self.assertNotIn("Select Driveshaft", text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
