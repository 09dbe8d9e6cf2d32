// Build-time generator of the selection sheet form "KORVASH.pdf": paints both
// pages with Qt's PDF writer, then adds the fillable fields and the value
// font with qpdf and gives the page fonts their subset names. Runs on the offscreen platform, so no display is needed.
//
// Usage: korvash_form_generator REGULAR.ttf BOLD.ttf OUTPUT.pdf

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPdfWriter>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "sheet/form_generator/form_fields.h"
#include "sheet/form_generator/form_fonts.h"
#include "sheet/form_generator/sheet_painter.h"
#include "sheet/sheet_layout.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "korvash_form_generator: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 4) return Fail("usage: korvash_form_generator REGULAR.ttf BOLD.ttf OUTPUT.pdf");
  const QString regular = QString::fromLocal8Bit(argv[1]);
  const QString bold = QString::fromLocal8Bit(argv[2]);
  const std::string output = argv[3];

  // The captions use the very font files that the form embeds for its values,
  // whatever fonts the build machine has configured.
  const int regularId = QFontDatabase::addApplicationFont(regular);
  if (regularId < 0 || QFontDatabase::addApplicationFont(bold) < 0) return Fail("cannot load the sheet fonts");
  const QString family = QFontDatabase::applicationFontFamilies(regularId).value(0);

  const auto& layout = korvash::sheet::SelectionSheetLayout();
  QBuffer painted;
  painted.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&painted);
    writer.setTitle("KORVASH Selection Sheet");
    writer.setCreator("KORVASH");
    if (!korvash::sheet::PaintSheet(writer, layout, family)) return Fail("painting the sheet failed");
  }

  try {
    QPDF pdf;
    const QByteArray& bytes = painted.data();
    pdf.processMemoryFile("painted sheet", bytes.constData(), static_cast<size_t>(bytes.size()));
    korvash::sheet::AddFormFields(pdf, layout, korvash::sheet::EmbedUnicodeFont(pdf, argv[1]),
                                  korvash::sheet::EmbedFieldFontFile(pdf, argv[1]));
    korvash::sheet::NameSubsetFonts(pdf);
    korvash::sheet::MendSpaceMaps(pdf);

    // Written beside the target and renamed, so an interrupted build never
    // leaves a half-written form that looks up to date.
    const std::string partial = output + ".part";
    QPDFWriter writer(pdf, partial.c_str());
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setDeterministicID(true);
    writer.write();
    std::filesystem::rename(partial, output);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
