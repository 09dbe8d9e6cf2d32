#!/usr/bin/python3
"""The filled selection sheet in a browser's PDF viewer: pdf.js in forms mode
draws each field as an input of its own, in a real headless Chromium. Every
box that holds the customer's words or a note is a text area that wraps, and
its whole value is in view at 100 %, nothing scrolled out of the box.

    tests/sheet/sheet_pdfjs_test.py [BIN_DIR] [SHOTS_DIR]

BIN_DIR holds korvash-cli and the form (default build/bin); pdfjs-dist comes
from scripts/fetch-npm. With SHOTS_DIR the first page is saved as PNG.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from pdfjs_browser import PdfJsBrowser  # noqa: E402

BIN_DIR = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bin").resolve()
SHOTS = sys.argv[2] if len(sys.argv) > 2 else ""
FIXTURES = HERE.parent / "fixtures" / "sheet"

WRAPPING = ["txtCustName", "txtCustLocation", "CustPhone", "txtCustPO", "Note1", "Note2", "Note3", "Note4", "Note5"]


def fdf_string(text):
    """A value as the quote's form data file writes it: Windows-1252 bytes,
    or UTF-16 for a letter beyond."""
    try:
        raw = text.encode("cp1252")
        return b"(" + raw.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"
    except UnicodeEncodeError:
        return b"<FEFF" + text.encode("utf-16-be").hex().upper().encode() + b">"


def with_values(fdf, values):
    """The fixture's form data with the values of some fields replaced."""
    for name, text in values.items():
        pattern = re.compile(rb"/V (\((?:[^()\\]|\\.)*\)|<[0-9A-Fa-f]*>)/T \(" + name.encode() + rb"\)")
        fdf, count = pattern.subn(lambda m: b"/V " + fdf_string(text) + b"/T (" + name.encode() + b")", fdf)
        assert count == 1, name
    return fdf


class FormsMode(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = PdfJsBrowser()
        cls.scratch = tempfile.TemporaryDirectory(prefix="korvash-pdfjs-test-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.scratch.cleanup()

    def fill(self, values, name):
        folder = pathlib.Path(self.scratch.name) / name
        folder.mkdir()
        shutil.copy(BIN_DIR / "KORVASH.pdf", folder / "KORVASH.pdf")
        fdf = (FIXTURES / "quote_long_notes.fdf").read_bytes()
        (folder / "KORVASH.fdf").write_bytes(with_values(fdf, values))
        sheet = folder / "sheet.pdf"
        done = subprocess.run([str(BIN_DIR / "korvash-cli"), "sheet", str(folder / "KORVASH.fdf"), str(sheet)],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return sheet.read_bytes()

    def check_in_view(self, values, shot=None):
        self.browser.show(self.fill(values, shot or "case"), scale="1")
        if SHOTS and shot:
            self.browser.screenshot(pathlib.Path(SHOTS) / ("pdfjs-" + shot + ".png"))
        for name in WRAPPING:
            inputs = self.browser.fields(name)
            self.assertTrue(inputs, name)
            for shown in inputs:
                where = "%s on page %d" % (name, shown["page"])
                self.assertEqual(shown["tag"], "textarea", where + " is a one-line input")
                self.assertLessEqual(shown["scrollHeight"], shown["clientHeight"], where + " scrolls")
                self.assertLessEqual(shown["scrollWidth"], shown["clientWidth"], where + " scrolls")
                if name in values:
                    # Shown as the sheet's appearance sets it, the box's lines
                    # one below the other: every character of the value, no
                    # ellipsis.
                    self.assertEqual(re.sub(r"\s", "", shown["value"]), re.sub(r"\s", "", values[name]), where)

    def test_a_customer_of_76_characters_is_whole_on_both_pages(self):
        # The fixture's customer as it is.
        customer = "Northfield Municipal Utilities Cooling Tower Services (Plant 2, North Basin)"
        self.assertEqual(len(customer), 76)
        self.check_in_view({"txtCustName": customer}, "customer-76")

    def test_the_longest_values_the_boxes_take_whole(self):
        self.check_in_view({
            "txtCustName": "Northfield Municipal Utilities Cooling Tower Services (Plant 2, North Basin) Ltd",
            "txtCustLocation": "\u0141\u00f3d\u017a Ch\u0142odnie Sp. z o.o., ul. Przemys\u0142owa 14/16, "
                               "90-001 \u0141\u00f3d\u017a, Wojew\u00f3dztwo \u0141\u00f3",
            "CustPhone": "+48 42 123 45 67 ext. 2210 (procurement)",
            "txtCustPO": "REF:TERVANE/QUOTE/2026/12/000471-REV-B42",
        }, "longest")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
