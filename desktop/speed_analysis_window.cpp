#include "desktop/speed_analysis_window.h"

#include <QHeaderView>
#include <QTableWidgetItem>

#include "core/analysis/analysis_text.h"
#include "core/analysis/speed_chart.h"
#include "desktop/qt_text.h"

namespace korvash {
namespace {

constexpr int kAutomatic = 0;
constexpr int kHz50 = 1;
constexpr int kHz60 = 2;

QString joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const auto& line : lines) list << toQt(line);
  return list.join(u'\n');
}

bool conflictRow(const LockoutBand& band) { return band.has(kFlagRunningSpeed) || band.has(kFlagLowSpeed); }

}  // namespace

frmSpeedAnalysis::frmSpeedAnalysis(const Session& session, const SelectionState& state, AnalysisSettings& settings,
                                   const Services& services, QWidget* parent)
    : QDialog(parent), session_(session), state_(state), settings_(settings), services_(services) {
  ui.setupUi(this);
  setModal(false);
  ui.cboSupply->setCurrentIndex(settings_.supply == SupplyChoice::Hz50   ? kHz50
                                : settings_.supply == SupplyChoice::Hz60 ? kHz60
                                                                         : kAutomatic);
  ui.spnMinSpeed->setValue(static_cast<int>(settings_.minDriveSpeedPercent));
  ui.tblBands->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ui.tblBands->horizontalHeader()->setStretchLastSection(true);
  connect(ui.cboSupply, &QComboBox::currentIndexChanged, this, [this] { settingsChanged(); });
  connect(ui.spnMinSpeed, &QSpinBox::valueChanged, this, [this] { settingsChanged(); });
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

  const AnalysisTable table = BandTable(analysis_, markers);
  ui.tblBands->clear();
  ui.tblBands->setColumnCount(static_cast<int>(table.headers.size()));
  ui.tblBands->setRowCount(static_cast<int>(table.rows.size()));
  QStringList headers;
  for (const auto& h : table.headers) headers << toQt(h);
  ui.tblBands->setHorizontalHeaderLabels(headers);
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < table.rows[r].size(); ++c) {
      auto* item = new QTableWidgetItem(toQt(table.rows[r][c]));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (c + 2 < table.rows[r].size()) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (conflictRow(analysis_.bands[r])) item->setForeground(QColor(170, 0, 0));
      ui.tblBands->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  ui.tblBands->setVisible(!table.rows.empty());
}

}  // namespace korvash
