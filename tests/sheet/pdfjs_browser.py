"""A PDF shown by pdf.js (pdfjs-dist, fetched by scripts/fetch-npm into
build/npm/pdfjs-dist) in forms mode, in a real headless Chromium (Debian's
chromium, chromium-driver and python3-selenium): the fields drawn as the
browser's own inputs, as a browser's PDF viewer shows a form. The page and
the document are served from a local port of this process; nothing leaves
the machine.
"""

import base64
import functools
import http.server
import os
import pathlib
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
PDFJS = pathlib.Path(os.environ.get("KORVASH_NPM_DIR", ROOT / "build" / "npm")) / "pdfjs-dist"

# pdf.js's own viewer components, at a fixed zoom, with the form's fields as
# inputs. window.viewerReady turns true once every page's fields are there.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8">
<link rel="stylesheet" href="/pdfjs/web/pdf_viewer.css">
<style>body { margin: 0 } #viewerContainer { position: absolute; inset: 0; overflow: auto }</style>
</head><body>
<div id="viewerContainer"><div id="viewer" class="pdfViewer"></div></div>
<script type="module">
import * as pdfjsLib from "/pdfjs/build/pdf.mjs";
globalThis.pdfjsLib = pdfjsLib;
const { EventBus, PDFViewer, PDFLinkService } = await import("/pdfjs/web/pdf_viewer.mjs");
pdfjsLib.GlobalWorkerOptions.workerSrc = "/pdfjs/build/pdf.worker.mjs";
const eventBus = new EventBus();
const linkService = new PDFLinkService({ eventBus });
const viewer = new PDFViewer({ container: document.getElementById("viewerContainer"), eventBus, linkService,
                               annotationMode: pdfjsLib.AnnotationMode.ENABLE_FORMS });
linkService.setViewer(viewer);
const params = new URLSearchParams(location.search);
let rendered = 0;
eventBus.on("annotationlayerrendered", () => { rendered += 1; });
eventBus.on("pagesinit", () => { viewer.currentScaleValue = params.get("scale") || "1"; });
const doc = await pdfjsLib.getDocument({ url: "/document.pdf",
                                         standardFontDataUrl: "/pdfjs/standard_fonts/" }).promise;
window.pdfDocument = doc;
viewer.setDocument(doc);
linkService.setDocument(doc);
window.renderedLayers = () => rendered;
window.saveDocument = async () => {
  const bytes = await doc.saveDocument();
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
</script></body></html>
"""


class _Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, served, **kwargs):
        self.served = served
        super().__init__(*args, directory=str(PDFJS), **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        if path in self.served:
            body, kind = self.served[path]
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if path.startswith("/pdfjs/"):
            self.path = self.path[len("/pdfjs"):]
            return super().do_GET()
        self.send_error(404)

    def guess_type(self, path):
        return "text/javascript" if str(path).endswith(".mjs") else super().guess_type(path)


class PdfJsBrowser:
    """Chromium with pdf.js; show() loads a document, fields() tells how its
    text fields are drawn."""

    def __init__(self, width=1400, height=1000):
        if not (PDFJS / "build" / "pdf.mjs").is_file():
            raise RuntimeError("pdfjs-dist is missing: run scripts/fetch-npm")
        self.served = {"/": (PAGE.encode(), "text/html; charset=utf-8")}
        handler = functools.partial(_Handler, served=self.served)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.scratch = tempfile.TemporaryDirectory(prefix="korvash-pdfjs-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--force-device-scale-factor=1",
                     "--window-size=%d,%d" % (width, height),
                     "--user-data-dir=" + os.path.join(self.scratch.name, "profile")):
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        self.server.server_close()
        self.scratch.cleanup()

    def show(self, pdf_bytes, scale="1", pages=2):
        """Loads the document at the zoom given (1 is 100 %) and waits until
        the fields of its first pages are drawn."""
        self.served["/document.pdf"] = (pdf_bytes, "application/pdf")
        self.driver.get(self.base + "/?scale=" + scale)
        WebDriverWait(self.driver, 60).until(
            lambda d: d.execute_script("return window.renderedLayers ? window.renderedLayers() : 0") >= pages)

    def fields(self, name):
        """Every input pdf.js made for the field: its kind, value and whether
        the whole value is in view (nothing scrolled out of the box)."""
        return self.driver.execute_script(
            """
            return [...document.querySelectorAll('.textWidgetAnnotation :is(input, textarea)')]
              .filter(e => e.name === arguments[0])
              .map(e => ({tag: e.tagName.toLowerCase(), value: e.value,
                          scrollWidth: e.scrollWidth, clientWidth: e.clientWidth,
                          scrollHeight: e.scrollHeight, clientHeight: e.clientHeight,
                          fontSize: getComputedStyle(e).fontSize,
                          page: Number(e.closest('.page').dataset.pageNumber)}));
            """, name)

    def type_into(self, name, text):
        """Replaces the field's value as a user would, typing into its
        first input."""
        element = self.driver.execute_script(
            "return [...document.querySelectorAll('.textWidgetAnnotation :is(input, textarea)')]"
            ".find(e => e.name === arguments[0]);", name)
        element.click()
        self.driver.execute_script("arguments[0].select();", element)
        element.send_keys(text)
        # Leaving the field commits the value, as a tab or a click does.
        self.driver.execute_script("arguments[0].blur();", element)

    def save(self):
        """The document as pdf.js saves it, with the fields' new appearances."""
        return base64.b64decode(self.driver.execute_script("return await window.saveDocument();"))

    def screenshot(self, path):
        self.driver.save_screenshot(str(path))
