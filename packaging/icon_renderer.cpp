// Draws the program's SVG icon as PNG images of the usual icon-theme sizes,
// for desktops and software centres that do not draw SVG icons themselves.
// Usage: korvash_icon_renderer ICON.svg OUTDIR SIZE...
// writes OUTDIR/<SIZE>x<SIZE>/korvash.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fputs("usage: korvash_icon_renderer ICON.svg OUTDIR SIZE...\n", stderr);
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "korvash_icon_renderer: cannot read %s\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLatin1(argv[i]).toInt();
    if (size <= 0) return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      renderer.render(&painter);
    }
    const QString folder = QStringLiteral("%1/%2x%2").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    const QString file = folder + QStringLiteral("/korvash.png");
    if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
      std::fprintf(stderr, "korvash_icon_renderer: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
