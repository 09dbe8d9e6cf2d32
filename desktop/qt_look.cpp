#include "desktop/qt_look.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>
#include <QWidget>
#include <memory>
#include <utility>

// Outside any namespace: the macro declares the registration function.
static void registerProgramResources() { Q_INIT_RESOURCE(korvash); }

namespace korvash::look {
namespace {

// Narrowest stretch a caption may get before it is left to be cut off.
constexpr int kNarrowestStretch = 60;

QString withoutMnemonic(QString text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') text.remove(i, 1);  // "&&" keeps one ampersand
  }
  return text;
}

// Narrows the widget's font until the caption fits the given width. Widths
// scale with the stretch, so the first guess is nearly always the answer; each
// further try loads another font, which is what makes trying costly.
void fitWidth(QWidget* widget, const QString& caption, int available) {
  const QString text = withoutMnemonic(caption);
  QFont font = widget->font();
  const int needed = QFontMetrics(font).horizontalAdvance(text);
  if (needed <= available || available <= 0) return;
  for (int stretch = 100 * available / needed; stretch >= kNarrowestStretch; --stretch) {
    font.setStretch(stretch);
    if (QFontMetrics(font).horizontalAdvance(text) <= available) break;
  }
  widget->setFont(font);
}

}  // namespace

void initResources() {
  static const bool done = (registerProgramResources(), true);
  (void)done;
}

void setPointSize(QWidget* widget, double points) {
  QFont font = widget->font();
  font.setPointSizeF(points);
  widget->setFont(font);
}

void fitCaptions(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty() || label->wordWrap()) continue;
    fitWidth(label, label->text(), label->contentsRect().width() - 2 * label->margin());
  }
  for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
    if (box->text().isEmpty()) continue;
    const QStyle* style = box->style();
    const int indicator =
        style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    fitWidth(box, box->text(), box->width() - indicator - 2);
  }
}

void centreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void withoutMaximise(QWidget* window) {
  Qt::WindowFlags flags = window->windowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (window->windowType() == Qt::Window) flags |= Qt::WindowMinimizeButtonHint;
  window->setWindowFlags(flags);
}

namespace {

// A picture drawn as the image loader draws an SVG: at the size it gives (or
// within the size asked, keeping its shape), on a transparent ground.
QImage drawSvg(const QString& resource, QSize within = {}) {
  QSvgRenderer svg(resource);
  QSize size = svg.defaultSize();
  if (within.isValid()) size.scale(within, Qt::KeepAspectRatio);
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    svg.render(&painter);
  }
  return picture;
}

}  // namespace

const QIcon& programIcon() {
  initResources();
  // The desktop is offered a window's icon at the sizes Qt offers for a
  // scalable icon, 16, 32, 64 and 128 pixels. They are drawn here once, as
  // Qt's SVG icon engine draws them, rather than by that engine, which its
  // plugin has to be found and loaded for first. Made once and kept to the
  // very end.
  static const QIcon* const icon = [] {
    auto* made = new QIcon;
    for (const int side : {16, 32, 64, 128}) {
      made->addPixmap(QPixmap::fromImage(drawSvg(QStringLiteral(":/korvash/icon.svg"), QSize(side, side))));
    }
    return made;
  }();
  return *icon;
}

void setProgramIcon(QWidget* window) { window->setWindowIcon(programIcon()); }

namespace {

// Draws its label's picture from the SVG at every paint, before the label
// paints its own (empty) contents. The SVG is read at the first paint and kept
// while the label lives.
class SvgPaint : public QObject {
 public:
  SvgPaint(QLabel* label, QString resource) : QObject(label), resource_(std::move(resource)) {
    label->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* label = static_cast<QLabel*>(watched);
      if (!svg_) svg_ = std::make_unique<QSvgRenderer>(resource_);
      QPainter painter(label);
      svg_->render(&painter, QRectF(label->contentsRect()));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QString resource_;
  std::unique_ptr<QSvgRenderer> svg_;
};

}  // namespace

void paintSvg(QLabel* label, const QString& resource) {
  initResources();
  new SvgPaint(label, resource);
}

QPixmap svgPicture(const QString& resource) {
  initResources();
  return QPixmap::fromImage(drawSvg(resource));
}

}  // namespace korvash::look
