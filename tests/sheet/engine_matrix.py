#!/usr/bin/python3
"""Which letters survive the PDF tools that draw a field's value themselves.

Fills the selection sheet of a build (its korvash-cli and KORVASH.pdf), then
has each tool set the customer's name, in Polish, Greek and Cyrillic, into
the filled sheet (or the blank form), and reads the name back from the first
page's customer box, as poppler (pdftotext) and MuPDF (mutool's structured
text, which includes the fields' appearances) extract it:

  pdf.js    typed into the field in forms mode, then saved (saveDocument)
  qpdf      NeedAppearances set, then qpdf --generate-appearances
  pikepdf   the same through pikepdf's generate_appearance_streams()
  pdftk     fill_form of the blank form, and of the filled sheet (refill)
  MuPDF     a widget's value set and updated (mutool run)
  pdf-lib   setText, then save (the appearances it makes)

Not part of the test run: the tools are installed by hand (pdftk-java,
python3-pikepdf from Debian; pdf-lib and pdfjs-dist through
scripts/fetch-npm, run with the machine's node and Chromium).

    tests/sheet/engine_matrix.py [--shots=DIR] BIN_DIR [BIN_DIR ...]

prints one table per build (markdown), "kept" where the whole name reads
back, else what does; with --shots, DIR/engines-N.png shows the box as each
engine draws it (a row per tool and language; poppler, then MuPDF): a text
extraction reads the letters a font's map gives, which may not be those it
draws.
"""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))
NPM = pathlib.Path(os.environ.get("KORVASH_NPM_DIR", ROOT / "build" / "npm"))

TEXTS = {
    "Polish": "\u0141\u00f3d\u017a Ch\u0142odnie Sp. z o.o.",
    "Greek": "\u03a9\u03bc\u03ad\u03b3\u03b1 \u03a8\u03cd\u03be\u03b7",
    "Cyrillic": "\u0416\u0443\u043a\u043e\u0432 \u041e\u0445\u043b\u0430\u0436\u0434\u0435\u043d\u0438\u0435",
}
FIELD = "txtCustName"


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def squeeze(text):
    return " ".join(text.split())


def field_rect(pdf_path):
    import pikepdf
    with pikepdf.open(pdf_path) as pdf:
        for annot in pdf.pages[0].get("/Annots", []):
            owner = annot if "/T" in annot else annot.get("/Parent")
            if owner is not None and str(owner.get("/T")) == FIELD:
                return [float(v) for v in annot.Rect]
    raise RuntimeError("no customer box on page 1")


def poppler_text(pdf, rect):
    x0, y0, x1, y1 = rect
    out = run(["pdftotext", "-f", "1", "-l", "1", "-r", "72", "-x", str(int(x0) - 1), "-y", str(int(792 - y1) - 1),
               "-W", str(int(x1 - x0) + 2), "-H", str(int(y1 - y0) + 2), "-enc", "UTF-8", pdf, "-"])
    return squeeze(out.stdout) if out.returncode == 0 else "(error)"


def mupdf_text(pdf, rect):
    out = run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, "1"])
    if out.returncode != 0:
        return "(error)"
    x0, y0, x1, y1 = rect
    top, bottom = 792 - y1, 792 - y0
    chars = []
    for line in ET.fromstring(out.stdout).iter("line"):
        text = ""
        for ch in line.iter("char"):
            quad = [float(v) for v in ch.get("quad").split()]
            cx, cy = (quad[0] + quad[6]) / 2, (quad[1] + quad[7]) / 2
            if x0 - 1 <= cx <= x1 + 1 and top - 1 <= cy <= bottom + 1:
                text += ch.get("c")
        if text:
            chars.append(text)
    return squeeze(" ".join(chars))


def crops(pdf, rect, work, name):
    """The customer box of page 1 as poppler and MuPDF draw it (PIL images)."""
    from PIL import Image
    x0, y0, x1, y1 = rect
    x1 = min(x1, x0 + 180)
    scale = 2
    box = (int((x0 - 2) * scale), int((792 - y1 - 2) * scale), int((x1 + 2) * scale), int((792 - y0 + 2) * scale))
    images = []
    run(["pdftoppm", "-f", "1", "-l", "1", "-r", str(72 * scale), "-png", "-singlefile", pdf, str(work / (name + "-p"))])
    run(["mutool", "draw", "-q", "-r", str(72 * scale), "-o", str(work / (name + "-m.png")), pdf, "1"])
    for suffix in ("-p.png", "-m.png"):
        try:
            images.append(Image.open(work / (name + suffix)).crop(box))
        except OSError:
            images.append(Image.new("RGB", (box[2] - box[0], box[3] - box[1]), "red"))
    return images


def grid(rows_of_images, labels, path):
    """The crops in a table: a row per tool and language, a column per engine."""
    from PIL import Image, ImageDraw
    width = max(sum(i.width for i in row) for row in rows_of_images) + 330
    height = sum(max(i.height for i in row) + 6 for row in rows_of_images)
    sheet = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(sheet)
    y = 0
    for label, row in zip(labels, rows_of_images):
        draw.text((4, y + 4), label, fill="black")
        x = 330
        for image in row:
            sheet.paste(image, (x, y))
            x += image.width
        y += max(i.height for i in row) + 6
    sheet.save(path)


def utf16_fdf(text):
    hexed = "FEFF" + text.encode("utf-16-be").hex().upper()
    return ("%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ << /T (" + FIELD + ") /V <" + hexed +
            "> >> ] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n").encode("latin-1")


def prepare_need_appearances(sheet, out, text):
    import pikepdf
    with pikepdf.open(sheet) as pdf:
        for field in pdf.Root.AcroForm.Fields:
            if str(field.get("/T")) == FIELD:
                field.V = pikepdf.String(text)
                for widget in field.get("/Kids", [field]):
                    if "/AP" in widget:
                        del widget["/AP"]
        pdf.Root.AcroForm.NeedAppearances = True
        pdf.save(out)


def tool_runs(work, form, sheet, text, browser):
    """Each tool's document with the name set, or the reason it has none."""
    results = {}
    out = work / "pdfjs.pdf"
    try:
        browser.show(open(sheet, "rb").read())
        browser.type_into(FIELD, text)
        out.write_bytes(browser.save())
        results["pdf.js edit and save"] = out
    except Exception as error:  # a tool that fails is an entry of the table
        results["pdf.js edit and save"] = "fails: %s" % str(error).splitlines()[0][:60]

    prepared = work / "need.pdf"
    prepare_need_appearances(sheet, prepared, text)
    out = work / "qpdf.pdf"
    done = run(["qpdf", "--generate-appearances", str(prepared), str(out)])
    results["qpdf --generate-appearances"] = out if done.returncode in (0, 3) else "fails: " + done.stderr[:60]

    import pikepdf
    out = work / "pikepdf.pdf"
    try:
        with pikepdf.open(prepared) as pdf:
            pdf.generate_appearance_streams()
            pdf.save(out)
        results["pikepdf generate_appearance_streams"] = out
    except Exception as error:
        results["pikepdf generate_appearance_streams"] = "fails: %s" % str(error)[:60]

    fdf = work / "name.fdf"
    fdf.write_bytes(utf16_fdf(text))
    for label, source in (("pdftk fill_form, blank form", form), ("pdftk fill_form, filled sheet", sheet)):
        out = work / ("pdftk-%d.pdf" % len(results))
        done = run(["pdftk", str(source), "fill_form", str(fdf), "output", str(out)])
        results[label] = out if done.returncode == 0 else "fails: " + (done.stderr.strip().splitlines() or ["?"])[-1][:60]

    # MuPDF's own script runner: the widget found by its description.
    out = work / "mupdf.pdf"
    (work / "mupdf.js").write_text("""
var doc = new PDFDocument(scriptArgs[0]);
var widgets = doc.loadPage(0).getWidgets();
for (var i = 0; i < widgets.length; ++i) {
  if (widgets[i].getLabel() == scriptArgs[2]) { widgets[i].setTextValue(scriptArgs[3]); widgets[i].update(); }
}
doc.save(scriptArgs[1]);
""")
    done = run(["mutool", "run", str(work / "mupdf.js"), str(sheet), str(out), "Customer name", text])
    results["MuPDF widget update"] = out if done.returncode == 0 and out.is_file() else "fails: " + (
        done.stderr.strip().splitlines() or ["?"])[-1][:60]

    out = work / "pdflib.pdf"
    script = """
const fs = require('fs');
const [, , library, input, output, field, text] = process.argv;
const { PDFDocument } = require(library);
(async () => {
  const doc = await PDFDocument.load(fs.readFileSync(input));
  doc.getForm().getTextField(field).setText(text);
  fs.writeFileSync(output, await doc.save());
})().catch(e => { console.error(String(e.message || e).split('\\n')[0]); process.exit(1); });
"""
    (work / "pdflib.js").write_text(script)
    done = run(["node", str(work / "pdflib.js"), str(NPM / "pdf-lib" / "dist" / "pdf-lib.min.js"), str(sheet), str(out),
                FIELD, text])
    results["pdf-lib setText and save"] = out if done.returncode == 0 else "fails: " + done.stderr.strip()[:70]
    return results


def matrix(bin_dir, browser, shots=None):
    work = pathlib.Path(tempfile.mkdtemp(prefix="korvash-engines-"))
    try:
        shutil.copy(pathlib.Path(bin_dir) / "KORVASH.pdf", work / "KORVASH.pdf")
        shutil.copy(ROOT / "tests" / "fixtures" / "sheet" / "quote_inch.fdf", work / "KORVASH.fdf")
        sheet = work / "sheet.pdf"
        done = run([str(pathlib.Path(bin_dir) / "korvash-cli"), "sheet", str(work / "KORVASH.fdf"), str(sheet)])
        if done.returncode != 0:
            raise RuntimeError("the sheet was not filled: " + done.stderr)
        rect = field_rect(sheet)
        rows = {}
        pictures = {}
        for language, text in TEXTS.items():
            case = work / language
            case.mkdir()
            for tool, result in tool_runs(case, work / "KORVASH.pdf", sheet, text, browser).items():
                cells = rows.setdefault(tool, {})
                if isinstance(result, str):
                    cells[language] = result
                    continue
                pictures[tool + ", " + language] = crops(str(result), rect, case, re.sub(r"\W", "", tool))
                shown = []
                for engine, read in (("poppler", poppler_text), ("MuPDF", mupdf_text)):
                    got = read(str(result), rect)
                    shown.append("kept" if squeeze(text) in got else '"%s"' % got[:40])
                cells[language] = shown[0] if shown[0] == shown[1] else "poppler %s, MuPDF %s" % tuple(shown)
        if shots:
            labels = [label + ": poppler | MuPDF" for label in pictures]
            grid(list(pictures.values()), labels, shots)
        return rows
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    from pdfjs_browser import PdfJsBrowser
    shots = None
    if argv and argv[0].startswith("--shots="):
        shots = pathlib.Path(argv.pop(0)[len("--shots="):])
        shots.mkdir(parents=True, exist_ok=True)
    browser = PdfJsBrowser()
    try:
        for n, bin_dir in enumerate(argv):
            rows = matrix(bin_dir, browser, shots / ("engines-%d.png" % (n + 1)) if shots else None)
            print("\n%s\n" % bin_dir)
            print("| tool | " + " | ".join(TEXTS) + " |")
            print("|---|" + "---|" * len(TEXTS))
            for tool, cells in rows.items():
                print("| %s | %s |" % (tool, " | ".join(cells.get(language, "") for language in TEXTS)))
    finally:
        browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or [str(ROOT / "build" / "bin")]))
