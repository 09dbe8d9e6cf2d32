/*
 * Draws the layout table onto a QPdfWriter, page by page. PaintSheet sets up the writer and walks
 * the page numbers. For each page, PaintPage picks out the layout items with that page number and
 * hands them to helpers for shapes, lines, field frames and captions. Every layout coordinate and
 * size is in points and is scaled to 1200 dpi device units through kScale before it is drawn.
 */
#include "sheet/form_generator/sheet_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

namespace korvash::sheet {
namespace {

// The writer works at a fine device resolution so that text is laid out with
// unrounded glyph advances; the layout is in points, converted here.
constexpr int kDeviceDpi = 1200;
// About 16.67 device units per point: a layout point at (36, 72) lands at (600, 1200).
constexpr double kScale = kDeviceDpi / 72.0;

QPointF Device(double x, double y) { return {x * kScale, y * kScale}; }

// Fill::None, and any value the switch does not name, gives a transparent colour; PaintShape does
// not fill for None.
QColor InkFor(Fill fill) {
  switch (fill) {
    case Fill::Band: return QColor(0xdd, 0xe3, 0xea);
    case Fill::Steel: return QColor(0xd3, 0xd7, 0xdc);
    case Fill::Composite: return QColor(0x70, 0x76, 0x7e);
    case Fill::Disc: return QColor(0x30, 0x33, 0x38);
    case Fill::Black: return Qt::black;
    case Fill::White: return Qt::white;
    case Fill::None: break;
  }
  return Qt::transparent;
}

// Widths are given in points and scaled to device units. Flat caps and mitred joins keep line ends
// and corners square at their exact coordinates.
QPen PenFor(Stroke stroke) {
  QPen pen(Qt::black);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  switch (stroke) {
    case Stroke::Solid:
      pen.setWidthF(0.8 * kScale);
      break;
    case Stroke::Thin:
      pen.setWidthF(0.4 * kScale);
      break;
    case Stroke::Faint:
      pen.setColor(QColor(0xb4, 0xb9, 0xc0));
      pen.setWidthF(0.4 * kScale);
      break;
    case Stroke::Hidden:
      // Dash lengths are in pen widths: 3 pt dashes with 2 pt gaps.
      pen.setWidthF(0.5 * kScale);
      pen.setDashPattern({6, 4});
      break;
    case Stroke::Centre:
      // Long dash, gap, short dash, gap: the drafting centre line.
      pen.setWidthF(0.35 * kScale);
      // At a 0.35 pt width this is a 14 pt dash, a 2.1 pt gap, a 2.1 pt dash and a 2.1 pt gap.
      pen.setDashPattern({40, 6, 6, 6});
      break;
  }
  return pen;
}

void PaintShape(QPainter& painter, const Shape& shape) {
  QPainterPath path;
  // points holds x, y pairs. A trailing odd value is ignored, and fewer than two values leave the
  // path empty.
  for (size_t i = 0; i + 1 < shape.points.size(); i += 2) {
    const QPointF p = Device(shape.points[i], shape.points[i + 1]);
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  path.closeSubpath();
  // The fill comes before the stroke so the outline shows over it. strokePath takes its pen
  // directly and leaves the painter's own pen unchanged.
  if (shape.fill != Fill::None) painter.fillPath(path, InkFor(shape.fill));
  if (shape.outlined) painter.strokePath(path, PenFor(Stroke::Solid));
}

void PaintCaption(QPainter& painter, const Caption& caption, const QString& family) {
  QFont font(family);
  font.setPointSizeF(caption.size);
  font.setBold(caption.weight == Weight::Bold);
  font.setKerning(true);
  painter.setFont(font);
  painter.setPen(caption.light ? QColor(0x55, 0x5c, 0x66) : QColor(Qt::black));
  const QString text = QString::fromStdString(caption.text);
  // Measured against the writer's device, so the width is already in the 1200 dpi units that at
  // uses. For centred or right-aligned captions, caption.x is the text's centre or right end, and
  // y is its baseline.
  const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
  QPointF at = Device(caption.x, caption.y);
  // A centred caption 600 units wide at x = 100 pt starts at 1666.7 − 300 = 1366.7 device units.
  if (caption.align == Align::Center) at.rx() -= width / 2;
  if (caption.align == Align::Right) at.rx() -= width;
  painter.drawText(at, text);
}

void PaintFieldFrame(QPainter& painter, const FieldBox& field) {
  QPen pen(QColor(0x8a, 0x90, 0x99));
  pen.setWidthF(0.4 * kScale);
  painter.setPen(pen);
  // No brush, so the frame outlines the field without covering what is painted beneath it.
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(Device(field.rect.x, field.rect.y), Device(field.rect.x + field.rect.w, field.rect.y + field.rect.h)));
}

// Items are painted in this order: shapes, lines, field frames, captions. Later kinds sit on top
// of earlier ones, so a fill never hides a caption.
void PaintPage(QPainter& painter, const SheetLayout& layout, int page, const QString& family) {
  painter.setRenderHint(QPainter::Antialiasing);
  for (const auto& shape : layout.shapes)
    if (shape.page == page) PaintShape(painter, shape);
  for (const auto& line : layout.lines) {
    if (line.page != page) continue;
    painter.setPen(PenFor(line.stroke));
    painter.drawLine(Device(line.x1, line.y1), Device(line.x2, line.y2));
  }
  for (const auto& field : layout.fields)
    if (field.page == page && field.framed) PaintFieldFrame(painter, field);
  for (const auto& caption : layout.captions)
    if (caption.page == page) PaintCaption(painter, caption, family);
}

}  // namespace

bool PaintSheet(QPdfWriter& writer, const SheetLayout& layout, const QString& family) {
  // The resolution is set before the painter begins, so there are 1200 device units per inch. A
  // Letter page with zero margins is then 10200 × 13200 units, and the layout's origin is the
  // page's top-left corner.
  writer.setResolution(kDeviceDpi);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  for (int page = 0; page < kPageCount; ++page) {
    // Page 0 uses the page the writer starts with; each later page needs newPage first.
    if (page > 0 && !writer.newPage()) return false;
    PaintPage(painter, layout, page, family);
  }
  // The result of end tells whether the document could be finished.
  return painter.end();
}

}  // namespace korvash::sheet
