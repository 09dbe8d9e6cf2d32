#include "desktop/speed_analysis_window.h"

#include <cmath>

#include <QBuffer>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTableWidgetItem>
#include <QWindow>
#include <algorithm>

#include "core/analysis/analysed_run.h"
#include "core/analysis/analysis_text.h"
#include "core/analysis/chart_svg.h"
#include "core/analysis/speed_chart.h"
#include "core/files/whole_file.h"
#include "desktop/qt_text.h"
#include "desktop/speed_chart_widget.h"

namespace korvash {
namespace {

constexpr int kAutomatic = 0;
constexpr int kHz50 = 1;
constexpr int kHz60 = 2;

// The size the window asks for; smaller screens get what they have. It goes
// beside the main window only where every column of its table fits there.
constexpr int kWantedWidth = 900;
constexpr int kWantedHeight = 880;
// Room for a title bar and frame that the window manager adds.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// The chart as printed and saved, in its own pixels.
// A saved picture holds the chart's canvas at this many pixels a point.
constexpr int kPictureScale = 2;

QString joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const auto& line : lines) list << toQt(line);
  return list.join(u'\n');
}

QColor worstColour() {
  const ChartColour c = ColourOf(ChartInk::Conflict);
  return {c.red, c.green, c.blue};
}

bool conflictRow(const LockoutBand& band) { return band.has(kFlagRunningSpeed) || band.has(kFlagLowSpeed); }

// The two word columns close the table; the rest are numbers.
bool wordColumn(size_t column, size_t columns) { return column + 2 >= columns; }

// A header as the window shows it: a word to a line, so that a column is as
// narrow as its figures ("Fan" over "low" over "(rpm)").
QString headerText(const std::string& header) { return toQt(header).replace(u' ', u'\n'); }

// The narrowest width at which a flag takes at most two lines, broken at a
// space.
int twoLineWidth(const QFontMetrics& metrics, const QString& flag) {
  int best = metrics.horizontalAdvance(flag);
  for (qsizetype space = flag.indexOf(u' '); space >= 0; space = flag.indexOf(u' ', space + 1)) {
    best = std::min(best, std::max(metrics.horizontalAdvance(flag.left(space)),
                                   metrics.horizontalAdvance(flag.mid(space + 1))));
  }
  return best;
}

}  // namespace

frmSpeedAnalysis::frmSpeedAnalysis(const Session& session, const SelectionState& state, AnalysisSettings& settings,
                                   Services& services, QWidget* parent)
    : QDialog(parent), session_(session), state_(state), settings_(settings), services_(services) {
  ui.setupUi(this);
  setModal(false);
  ui.cboSupply->setCurrentIndex(settings_.supply == SupplyChoice::Hz50   ? kHz50
                                : settings_.supply == SupplyChoice::Hz60 ? kHz60
                                                                         : kAutomatic);
  ui.spnMinSpeed->setValue(static_cast<int>(settings_.minDriveSpeedPercent));
  // An ordinary window, not a dialog: window managers keep a dialog above
  // the window that owns it, and this one is read beside the main window
  // and brought forward like any other.
  setWindowFlags(Qt::Window);
  // The figures' columns as wide as their texts; the flags take the rest of
  // the width and wrap at their words, each row as tall as its flags.
  ui.tblBands->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ui.tblBands->horizontalHeader()->setStretchLastSection(true);
  ui.tblBands->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  ui.tblBands->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ui.tblBands->setWordWrap(true);
  ui.lblRunAgain->setText(QLatin1String(kRunAgainText));
  QFont runAgain = ui.lblRunAgain->font();
  runAgain.setBold(true);
  runAgain.setPointSizeF(runAgain.pointSizeF() * 1.25);
  ui.lblRunAgain->setFont(runAgain);
  QPalette warnings = ui.lblWarnings->palette();
  warnings.setColor(QPalette::WindowText, worstColour());
  ui.lblWarnings->setPalette(warnings);
  QFont bold = ui.lblWarnings->font();
  bold.setBold(true);
  ui.lblWarnings->setFont(bold);
  connect(ui.cboSupply, &QComboBox::currentIndexChanged, this, [this] { settingsChanged(); });
  connect(ui.spnMinSpeed, &QSpinBox::valueChanged, this, [this] { settingsChanged(); });
  connect(ui.cmdPrint, &QPushButton::clicked, this, [this] { printCommand(); });
  connect(ui.cmdSaveChart, &QPushButton::clicked, this, [this] { saveChartCommand(); });
  connect(ui.cmdClose, &QPushButton::clicked, this, [this] { close(); });
  refresh();
}

void frmSpeedAnalysis::settingsChanged() {
  const int supply = ui.cboSupply->currentIndex();
  settings_.supply = supply == kHz50 ? SupplyChoice::Hz50 : supply == kHz60 ? SupplyChoice::Hz60 : SupplyChoice::Automatic;
  settings_.minDriveSpeedPercent = ui.spnMinSpeed->value();
  refresh();
}

void frmSpeedAnalysis::refresh() {
  analysis_ = AnalyseSpeeds(session_, state_, settings_);
  const LocaleMarkers markers = services_.localeMarkers();
  ui.chartView->setChart(DescribeChart(analysis_));
  ui.lblSummary->setText(joined(SummaryLines(analysis_, markers)));
  ui.lblMargins->setText(joined(MarginLines(analysis_, markers)));
  const std::vector<std::string> warnings = WarningLines(analysis_);
  ui.lblWarnings->setText(joined(warnings));

  // Without a blade count every band is of an assumed count: the heading
  // says so once, and the flags say what differs from band to band.
  const AnalysisTable table = BandTable(analysis_, markers, FlagsStyle::AssumedCountInHeading);
  ui.lblBands->setText(toQt(BandsHeading(analysis_)));
  ui.tblBands->clear();
  ui.tblBands->setColumnCount(static_cast<int>(table.headers.size()));
  ui.tblBands->setRowCount(static_cast<int>(table.rows.size()));
  QStringList headers;
  for (const auto& h : table.headers) headers << headerText(h);
  ui.tblBands->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < ui.tblBands->columnCount(); ++c) {
    ui.tblBands->horizontalHeaderItem(c)->setToolTip(toQt(table.headers[static_cast<size_t>(c)]));
  }
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < table.rows[r].size(); ++c) {
      auto* item = new QTableWidgetItem(toQt(table.rows[r][c]));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setToolTip(item->text());
      if (!wordColumn(c, table.rows[r].size())) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (conflictRow(analysis_.bands[r])) item->setForeground(worstColour());
      ui.tblBands->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  setCurrent(current_);
  // A setting may add columns (the Hz of a supply set): an open window
  // widens, as far as the screen allows, so that they all stay in view.
  if (isVisible() && width() < widthForEveryColumn()) {
    if (const QScreen* screen = this->screen()) {
      const QRect free = screen->availableGeometry();
      const int width = std::min(widthForEveryColumn(), free.width() - kFrameWidth);
      const int x = std::clamp(this->x(), free.left(), std::max(free.left(), free.right() - width - kFrameWidth + 1));
      resize(width, height());
      move(x, y());
    }
  }
}

int frmSpeedAnalysis::widthForEveryColumn() const {
  const QTableWidget* table = ui.tblBands;
  const QHeaderView* header = table->horizontalHeader();
  const int columns = table->columnCount();
  int width = 0;
  for (int c = 0; c + 1 < columns; ++c) {
    width += std::max(header->sectionSizeHint(c), static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c));
  }
  // The flags' column wide enough for each flag on two lines at most.
  int flags = header->sectionSizeHint(columns - 1);
  const QFontMetrics metrics(table->font());
  const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 8;
  for (int r = 0; r < table->rowCount(); ++r) {
    if (const QTableWidgetItem* item = table->item(r, columns - 1)) {
      for (const QString& flag : item->text().split(QLatin1String("; "))) {
        flags = std::max(flags, twoLineWidth(metrics, flag) + padding);
      }
    }
  }
  width += flags + 2 * table->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
  const QMargins margins = layout()->contentsMargins();
  return width + margins.left() + margins.right();
}

void frmSpeedAnalysis::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt gives a window with an owner a transient parent, which some window
  // systems keep below it; this window stands on its own.
  if (QWindow* window = windowHandle()) window->setTransientParent(nullptr);
}

void frmSpeedAnalysis::setCurrent(bool current) {
  current_ = current;
  // The figures of a run that no longer matches the job are not shown at all:
  // greyed numbers still read as numbers.
  ui.lblRunAgain->setVisible(!current);
  ui.lblSummary->setVisible(current);
  ui.lblMargins->setVisible(current);
  ui.lblWarnings->setVisible(current && !ui.lblWarnings->text().isEmpty());
  ui.chartView->setVisible(current);
  ui.tblBands->setVisible(current && ui.tblBands->rowCount() > 0);
  ui.lblBands->setVisible(current && ui.tblBands->rowCount() > 0);
  for (QWidget* control : {static_cast<QWidget*>(ui.cboSupply), static_cast<QWidget*>(ui.spnMinSpeed),
                           static_cast<QWidget*>(ui.cmdPrint), static_cast<QWidget*>(ui.cmdSaveChart)}) {
    control->setEnabled(current);
  }
}

void frmSpeedAnalysis::placeBeside(QWidget* owner) {
  QScreen* screen = owner ? owner->screen() : this->screen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  const QRect main = owner ? owner->frameGeometry() : QRect(free.center(), QSize(0, 0));
  const int height = std::min(kWantedHeight, free.height() - kFrameHeight);
  const int right = free.right() - main.right() - kFrameWidth;
  const int left = main.left() - free.left() - kFrameWidth;
  // Every column of the table in view: the window is never narrower than
  // that where the screen is as wide.
  const int needed = std::min(widthForEveryColumn(), free.width() - kFrameWidth);
  int width = std::min(std::max(kWantedWidth, needed), free.width() - kFrameWidth);
  int x = 0;
  if (std::max(right, left) >= needed) {
    // Beside the main window, on the side with more room.
    width = std::min(width, std::max(right, left));
    x = right >= left ? main.right() + 1 : main.left() - width - kFrameWidth;
  } else {
    // No room beside it: against the screen's edge on the roomier side, so
    // as little of the main window is covered as can be.
    x = right >= left ? free.right() - width - kFrameWidth + 1 : free.left();
  }
  const int y = std::clamp(main.top(), free.top(), std::max(free.top(), free.bottom() - height - kFrameHeight + 1));
  resize(width, height);
  move(x, y);
}

void frmSpeedAnalysis::printAnalysis(QPrinter& printer) const {
  QPainter painter(&printer);
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
      -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
  const LocaleMarkers markers = services_.localeMarkers();

  // The chart at the width of the page.
  const ChartDescription chart = DescribeChart(analysis_);
  const double chartHeight = page.width() * chart.height / chart.width;
  SpeedChartWidget::Paint(painter, chart, QRectF(0, 0, page.width(), chartHeight));
  double y = chartHeight + 12;

  QFont font(QStringLiteral("DejaVu Sans"), 8);
  painter.setFont(font);
  const QFontMetricsF metrics(font, &printer);
  const double line = metrics.lineSpacing();
  auto newPageIfFull = [&](double needed) {
    if (y + needed <= page.height()) return;
    printer.newPage();
    y = 0;
  };
  auto paragraph = [&](const std::string& text, const QColor& colour) {
    const QRectF box = metrics.boundingRect(QRectF(0, 0, page.width(), 1e6), Qt::TextWordWrap, toQt(text));
    newPageIfFull(box.height());
    painter.setPen(colour);
    painter.drawText(QRectF(0, y, page.width(), box.height()), Qt::TextWordWrap, toQt(text));
    y += box.height();
  };
  for (const auto& text : SummaryLines(analysis_, markers)) paragraph(text, Qt::black);
  for (const auto& text : WarningLines(analysis_)) paragraph(text, worstColour());
  y += line / 2;
  for (const auto& text : MarginLines(analysis_, markers)) paragraph(text, Qt::black);
  y += line;

  const AnalysisTable table = BandTable(analysis_, markers);
  if (table.rows.empty()) return;
  // Columns as wide as their widest cell (a header may take two lines, its
  // name above its unit); the flags take what is left and wrap.
  QFont bold = font;
  bold.setBold(true);
  const QFontMetricsF boldMetrics(bold, &printer);
  const size_t columns = table.headers.size();
  std::vector<double> widths(columns, 0);
  const double gap = metrics.horizontalAdvance(QStringLiteral("  "));
  for (size_t c = 0; c + 1 < columns; ++c) {
    for (const QString& word : toQt(table.headers[c]).split(u' ')) {
      widths[c] = std::max(widths[c], boldMetrics.horizontalAdvance(word));
    }
    for (const auto& row : table.rows) widths[c] = std::max(widths[c], metrics.horizontalAdvance(toQt(row[c])));
    widths[c] += gap;
  }
  double used = 0;
  for (size_t c = 0; c + 1 < columns; ++c) used += widths[c];
  widths[columns - 1] = std::max(page.width() - used, page.width() / 5);
  auto drawRow = [&](const std::vector<std::string>& cells, const QFontMetricsF& m, const QColor& colour) {
    double height = line;
    for (size_t c = 0; c < columns; ++c) {
      const double inner = wordColumn(c, columns) ? widths[c] : widths[c] - gap;
      height = std::max(height, m.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, toQt(cells[c])).height());
    }
    newPageIfFull(height);
    double x = 0;
    painter.setPen(colour);
    for (size_t c = 0; c < columns; ++c) {
      const int align = (wordColumn(c, columns) ? Qt::AlignLeft : Qt::AlignRight) | Qt::TextWordWrap;
      const double inner = wordColumn(c, columns) ? widths[c] : widths[c] - gap;
      painter.drawText(QRectF(x, y, inner, height), align, toQt(cells[c]));
      x += widths[c];
    }
    y += height;
  };
  painter.setFont(bold);
  drawRow(table.headers, boldMetrics, Qt::black);
  painter.setFont(font);
  for (size_t r = 0; r < table.rows.size(); ++r) {
    drawRow(table.rows[r], metrics, conflictRow(analysis_.bands[r]) ? worstColour() : QColor(Qt::black));
  }
}

bool frmSpeedAnalysis::saveChart(const QString& path, std::string& reason) const {
  const ChartDescription chart = DescribeChart(analysis_);
  std::string bytes;
  if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
    QImage image(static_cast<int>(std::ceil(chart.width * kPictureScale)),
                 static_cast<int>(std::ceil(chart.height * kPictureScale)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      SpeedChartWidget::Paint(painter, chart, QRectF(0, 0, image.width(), image.height()));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
      reason = "the picture cannot be made";
      return false;
    }
    bytes.assign(png.constData(), static_cast<size_t>(png.size()));
  } else {
    bytes = ChartSvg(chart);
  }
  return WriteWholeFile(path.toStdString(), bytes, PathKind::UserChosen, reason);
}

void frmSpeedAnalysis::printCommand() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Speed Analysis"));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  printAnalysis(printer);
}

void frmSpeedAnalysis::saveChartCommand() {
  QString filter;
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart As"),
                                              QStringLiteral("Speed Analysis.svg"),
                                              QStringLiteral("SVG drawing (*.svg);;PNG picture (*.png)"), &filter);
  if (path.isEmpty()) return;
  // The chosen kind decides when the name has no extension of its own.
  if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) &&
      !path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
    path += filter.contains(QLatin1String("png")) ? QStringLiteral(".png") : QStringLiteral(".svg");
  }
  std::string reason;
  if (!saveChart(path, reason)) {
    services_.showMessage("The chart cannot be saved: " + reason, Buttons::Ok, Icon::Warning, "Speed Analysis");
  }
}

}  // namespace korvash
