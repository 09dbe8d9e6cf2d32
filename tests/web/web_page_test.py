#!/usr/bin/python3
"""The web selector's page in a real headless Chromium (Debian's chromium,
chromium-driver and python3-selenium): a job typed with the keyboard alone,
the selection with its model and chart, the sheet downloaded as a PDF naming
the model, a refused value's message beside its field, and no horizontal
scroll on a 375 px phone screen.

    tests/web/web_page_test.py [BIN_DIR] [SHOTS_DIR]

BIN_DIR holds korvash-web (default build/bin); with SHOTS_DIR the page is
also saved as PNG at 1280 px and at 375 px.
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
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

BIN_DIR = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
SHOTS = sys.argv[2] if len(sys.argv) > 2 else ""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="korvash-web-page-")
        cls.port = free_port()
        cls.base = f"http://127.0.0.1:{cls.port}"
        cls.log = open(os.path.join(cls.scratch.name, "service.log"), "w")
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
                     "--disable-dev-shm-usage", "--window-size=1280,1000",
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

    def load(self, width=1280):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600})
        self.driver.get(self.base + "/")
        WebDriverWait(self.driver, 10).until(lambda d: d.find_elements(By.ID, "f-CustName"))

    def active_id(self):
        return self.driver.execute_script("return document.activeElement ? document.activeElement.id : ''")

    def keys(self, *keys):
        webdriver.ActionChains(self.driver).send_keys(*keys).perform()

    def tab_to(self, element_id):
        """Moves the focus with Tab alone until it reaches the control."""
        for _ in range(80):
            if self.active_id() == element_id:
                return
            self.keys(Keys.TAB)
        self.fail(f"Tab never reached {element_id}")

    def type_into(self, element_id, text):
        self.tab_to(element_id)
        self.keys(text)

    def type_job(self):
        self.driver.find_element(By.TAG_NAME, "body").click()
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

    def select_by_keyboard(self):
        self.tab_to("select")
        self.keys(Keys.ENTER)
        WebDriverWait(self.driver, 15).until(
            lambda d: d.find_element(By.ID, "model").text and d.find_elements(By.CSS_SELECTOR, "#chart svg"))
        return self.driver.find_element(By.ID, "model").text

    def test_a_job_typed_by_keyboard_is_selected_and_its_sheet_downloaded(self):
        self.load(1280)
        self.type_job()
        self.assertEqual(self.driver.find_element(By.ID, "f-DriveShaftText").get_attribute("value"), "1.625 in")
        model = self.select_by_keyboard()
        self.assertRegex(model, r"^TQ\d+ \d+[MLX]$")
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "#bands tbody tr"))
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "#notes li"))
        # The page's answer is the API's answer for the same job.
        job = {"CustName": "Acme Cooling", "Location": "Łódź", "MotorHP": "100", "MotorSpeed": "1780", "DBSE": "80",
               "FanBlades": "8", "Ratio": "10", "DriveShaftText": "1.625 in"}
        request = urllib.request.Request(self.base + "/api/select", json.dumps(job).encode(),
                                         {"Content-Type": "application/json"})
        self.assertEqual(json.load(urllib.request.urlopen(request))["model"], model)
        self.shot("web-1280.png")

        self.tab_to("download")
        self.keys(Keys.ENTER)
        sheet = os.path.join(self.downloads, "KORVASH Selection Sheet.pdf")
        WebDriverWait(self.driver, 15).until(lambda d: os.path.exists(sheet) and os.path.getsize(sheet) > 0)
        with open(sheet, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        text = subprocess.run(["pdftotext", "-layout", sheet, "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn(model, text)
        # No cookies at any point.
        self.assertEqual(self.driver.get_cookies(), [])

    def test_a_refused_value_shows_its_message_beside_the_field(self):
        self.load(1280)
        self.driver.find_element(By.TAG_NAME, "body").click()
        self.type_into("f-FanBlades", "60")
        message = self.driver.find_element(By.ID, "m-FanBlades")
        WebDriverWait(self.driver, 5).until(lambda d: message.text)
        self.assertIn("49", message.text)
        field = self.driver.find_element(By.ID, "f-FanBlades")
        self.assertEqual(field.get_attribute("aria-invalid"), "true")
        self.assertEqual(field.get_attribute("aria-describedby"), "m-FanBlades")
        # A value only the window's rules refuse comes back from the service.
        self.keys(Keys.BACKSPACE, Keys.BACKSPACE, "8")
        self.type_into("f-FanSpeed", "1200")
        self.type_into("f-MotorHP", "100")
        self.type_into("f-MotorSpeed", "1780")
        self.type_into("f-DBSE", "80")
        self.tab_to("select")
        self.keys(Keys.ENTER)
        speed_message = self.driver.find_element(By.ID, "m-FanSpeed")
        WebDriverWait(self.driver, 10).until(lambda d: speed_message.text)
        self.assertIn("fan speed", speed_message.text)
        self.assertEqual(self.active_id(), "f-FanSpeed")
        self.shot("web-refused-1280.png")

    def test_every_control_has_a_label(self):
        self.load(1280)
        unlabelled = self.driver.execute_script("""
            return [...document.querySelectorAll('input, select, button')]
              .filter(c => !(c.labels && c.labels.length) && !c.textContent.trim()).map(c => c.id);""")
        self.assertEqual(unlabelled, [])

    def test_a_phone_screen_has_no_horizontal_scroll(self):
        self.load(375)
        self.type_job()
        self.select_by_keyboard()
        widths = self.driver.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth, window.innerWidth]")
        self.assertLessEqual(widths[0], widths[1], widths)
        self.assertEqual(widths[2], 375)
        self.shot("web-375.png")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
