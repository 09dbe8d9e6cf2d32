/*
 * Shows the quote register, a SQLite store of issued quotes, in a non-modal dialog, and records
 * each quote as it is issued. RegisterTableModel lists the rows that match a search, a page at a
 * time as the view scrolls. frmRegister opens the register, restores its window and column sizes
 * from the register's settings and stores them again when hidden. The selected record can be
 * opened as the current job, shown or saved as a filled sheet, or deleted, and the search's rows
 * can be exported to CSV. ShowQuoteRegister keeps one window per main window.
 */
#include "desktop/register_window.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStandardPaths>
#include <QVariant>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/analysis/plain_number.h"
#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "desktop/qt_text.h"
#include "desktop/sheet_library.h"
#include "register/quote_recording.h"
#include "register/register_csv.h"
#include "register/sqlite_register.h"
#include "sheet/sheet_filler.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowTitle = "Quote Register";
constexpr const char* kSizeSetting = "register_window_size";
constexpr const char* kColumnsSetting = "register_window_columns";
// Property set on the recorder's owner once a recording failure has been reported.
constexpr const char* kFailureToldProperty = "korvashRegisterFailureTold";

std::string shown(double value, int places, const LocaleMarkers& markers) {
  std::string text = PlainFixed(value, places);
  const size_t dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, markers.decimal);
  return text;
}

// Stored times are ISO text; a time that does not parse is shown as stored.
QString localTime(const std::string& utc) {
  const QDateTime time = QDateTime::fromString(toQt(utc), Qt::ISODate);
  return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : toQt(utc);
}

// Reads whitespace-separated whole numbers up to the first that does not parse: "800 600" gives
// {800, 600}, "800 x 600" gives {800}.
std::vector<int> numbersOf(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  for (int n = 0; in >> n;) numbers.push_back(n);
  return numbers;
}

}  // namespace

void RegisterTableModel::setRegister(QuoteRegister* reg) {
  reg_ = reg;
  std::string ignored;
  // Reloads with the current search; a failure leaves an empty table, and its message is dropped.
  setSearch(search_, ignored);
}

bool RegisterTableModel::setSearch(const std::string& search, std::string& problem) {
  // The reset encloses the whole reload, so the view never sees rows_ between the clear and the
  // refill.
  beginResetModel();
  search_ = search;
  rows_.clear();
  total_ = 0;
  bool ok = true;
  if (reg_) {
    RegisterResult r = reg_->count(search_, total_);
    // Only the first page is read here; fetchMore reads the rest as the view asks. A failing count
    // or list leaves the table empty with a total of zero.
    if (r.ok()) r = reg_->list(search_, 0, kPage, rows_);
    if (!r.ok()) {
      total_ = 0;
      rows_.clear();
      problem = r.message;
      ok = false;
    }
  }
  endResetModel();
  return ok;
}

int RegisterTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RegisterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant RegisterTableModel::data(const QModelIndex& index, int role) const {
  // Only fetched rows exist, so the row is checked against rows_, not against total_.
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) return {};
  const QuoteSummary& q = rows_[static_cast<size_t>(index.row())];
  const QuoteFacts& f = q.facts;
  switch (index.column()) {
    case Date: return localTime(q.timeUtc);
    case Customer: return toQt(f.customer);
    case Location: return toQt(f.location);
    case PO: return toQt(f.po);
    case Model: return toQt(f.model);
    case Motor: {
      std::string speed = shown(f.motorSpeed, 0, markers_);
      // A two-speed motor shows both speeds, for example "7,50 kW, 1785 / 890 rpm"; a zero low
      // speed shows one speed.
      if (f.lowSpeed > 0) speed += " / " + shown(f.lowSpeed, 0, markers_);
      return toQt(shown(f.motorPower, 2, markers_) + " " + f.powerUnits + ", " + speed + " rpm");
    }
    case Span: return toQt(shown(f.span, 2, markers_) + " " + f.spanUnits);
  }
  return {};
}

QVariant RegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeaders[] = {"Date", "Customer", "Location", "PO", "Model", "Motor", "Span"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

bool RegisterTableModel::canFetchMore(const QModelIndex& parent) const {
  // More rows remain while fewer have been fetched than the count found.
  return !parent.isValid() && reg_ && static_cast<int64_t>(rows_.size()) < total_;
}

void RegisterTableModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<QuoteSummary> page;
  if (!reg_->list(search_, static_cast<int64_t>(rows_.size()), kPage, page).ok() || page.empty()) {
    // Setting the total to the rows held turns canFetchMore false, so a failed or empty page does
    // not keep the view asking.
    total_ = static_cast<int64_t>(rows_.size());  // nothing more to be had
    return;
  }
  const int first = rowCount();
  // The insert range is inclusive: at 100 rows, a page of 100 inserts rows 100 to 199.
  beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  endInsertRows();
}

frmRegister::frmRegister(Session& session, Services& services, std::function<void()> jobOpened, QWidget* parent)
    : QDialog(parent), session_(session), services_(services), jobOpened_(std::move(jobOpened)) {
  ui.setupUi(this);
  // Non-modal, so the main window stays usable while the register is open.
  setModal(false);
  model_.setMarkers(services_.localeMarkers());
  ui.tblQuotes->setModel(&model_);

  RegisterOpening opening = OpenSqliteRegister(ProgramRegisterPlace(services_.programFolder()));
  // Notices are shown first; a register that fails to open leaves reg_ null, and the window still
  // opens with an empty table.
  for (const auto& notice : opening.notices) complain(notice);
  reg_ = std::move(opening.reg);
  if (!reg_) complain(opening.result.message);
  model_.setRegister(reg_.get());
  // Without a register the box shows ticked but locked; a read-only register also locks it.
  ui.chkKeepRegister->setChecked(!reg_ || KeepsRegister(*reg_));
  ui.chkKeepRegister->setEnabled(reg_ && !reg_->readOnly());
  ui.cmdDelete->setEnabled(false);
  restoreLook();
  showCount();
  // Sets the buttons for the empty selection before the signals are connected.
  selectionChanged();

  // Every search, of one letter as of many, is served by an index, so the
  // table follows each key the user types.
  connect(ui.txtSearch, &QLineEdit::textChanged, this, [this](const QString& text) { searchChanged(text); });
  connect(ui.tblQuotes->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
  // The selection model clears its selection on a model reset without signalling a change, so the
  // buttons follow the reset here.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { selectionChanged(); });
  connect(ui.tblQuotes, &QAbstractItemView::doubleClicked, this, [this] { showSheet(); });
  connect(ui.chkKeepRegister, &QCheckBox::toggled, this, [this](bool keep) { keepChanged(keep); });
  connect(ui.cmdOpenJob, &QPushButton::clicked, this, [this] { openAsCurrentJob(); });
  connect(ui.cmdShowSheet, &QPushButton::clicked, this, [this] { showSheet(); });
  connect(ui.cmdSaveSheet, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Sheet As"), QString::fromUtf8(kFilledSheetName),
                                                      tr("PDF documents (*.pdf)"));
    if (!path.isEmpty()) saveSheetAs(path);
  });
  connect(ui.cmdExport, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export to CSV"), QStringLiteral("quotes.csv"), tr("CSV files (*.csv)"));
    if (!path.isEmpty()) exportCsv(path);
  });
  connect(ui.cmdDelete, &QPushButton::clicked, this, [this] { deleteSelected(); });
  connect(ui.cmdClose, &QPushButton::clicked, this, [this] { close(); });
}

frmRegister::~frmRegister() = default;

void frmRegister::complain(const std::string& message) {
  services_.showMessage(message, Buttons::Ok, Icon::Warning, kWindowTitle);
}

void frmRegister::restoreLook() {
  // Designed widths of the seven columns, kept for any column whose stored width is missing or out
  // of range.
  const int defaults[] = {120, 180, 140, 110, 100, 150, 70};
  for (int c = 0; c < RegisterTableModel::ColumnCount; ++c) ui.tblQuotes->setColumnWidth(c, defaults[c]);
  if (!reg_) return;
  std::string value;
  bool found = false;
  if (reg_->setting(kSizeSetting, value, found).ok() && found) {
    const auto size = numbersOf(value);
    // A stored size is used only as exactly two numbers between 300 by 200 and 10000 by 10000;
    // anything else keeps the designed size.
    if (size.size() == 2 && size[0] >= 300 && size[1] >= 200 && size[0] <= 10000 && size[1] <= 10000) {
      resize(size[0], size[1]);
    }
  }
  if (reg_->setting(kColumnsSetting, value, found).ok() && found) {
    const auto widths = numbersOf(value);
    // Widths go in column order; a short list sets only the first columns, and a width outside
    // 20..4000 keeps its default.
    for (int c = 0; c < RegisterTableModel::ColumnCount && c < static_cast<int>(widths.size()); ++c) {
      if (widths[static_cast<size_t>(c)] >= 20 && widths[static_cast<size_t>(c)] <= 4000) {
        ui.tblQuotes->setColumnWidth(c, widths[static_cast<size_t>(c)]);
      }
    }
  }
}

void frmRegister::keepLook() {
  if (!reg_ || reg_->readOnly()) return;
  std::string columns;
  for (int c = 0; c < RegisterTableModel::ColumnCount; ++c) {
    columns += (c ? " " : "") + std::to_string(ui.tblQuotes->columnWidth(c));
  }
  // Stored as space-separated numbers, such as "900 600", the form that restoreLook reads back.
  reg_->setSetting(kSizeSetting, std::to_string(width()) + " " + std::to_string(height()));
  reg_->setSetting(kColumnsSetting, columns);
}

// Closing hides the window too, so the look is stored however the window goes away.
void frmRegister::hideEvent(QHideEvent* event) {
  keepLook();
  QDialog::hideEvent(event);
}

void frmRegister::searchChanged(const QString& text) {
  std::string problem;
  if (!model_.setSearch(text.toStdString(), problem)) complain(problem);
  showCount();
}

void frmRegister::showCount() {
  const int64_t n = model_.total();
  ui.lblCount->setText(n == 1 ? tr("1 quote") : tr("%1 quotes").arg(n));
}

void frmRegister::selectionChanged() {
  // Open, show and save need exactly one row; delete takes several, but never on a read-only
  // register.
  const int selected = ui.tblQuotes->selectionModel() ? static_cast<int>(ui.tblQuotes->selectionModel()->selectedRows().size()) : 0;
  ui.cmdOpenJob->setEnabled(selected == 1);
  ui.cmdShowSheet->setEnabled(selected == 1);
  ui.cmdSaveSheet->setEnabled(selected == 1);
  ui.cmdDelete->setEnabled(selected > 0 && reg_ && !reg_->readOnly());
  ui.cmdExport->setEnabled(reg_ != nullptr);
}

void frmRegister::keepChanged(bool keep) {
  if (!reg_) return;
  // The keep choice is stored in the register itself, as "1" or "0".
  const RegisterResult r = reg_->setSetting(kKeepRegisterSetting, keep ? "1" : "0");
  if (!r.ok()) complain(r.message);
}

bool frmRegister::selectedQuote(StoredQuote& quote) {
  const QModelIndexList rows = ui.tblQuotes->selectionModel()->selectedRows();
  if (rows.size() != 1 || !reg_) return false;
  // The summary supplies only the id; the full record with its session text is fetched each time.
  const RegisterResult r = reg_->fetch(model_.summary(rows.front().row()).id, quote);
  if (!r.ok()) complain(r.message);
  return r.ok();
}

void frmRegister::openAsCurrentJob() {
  StoredQuote quote;
  if (!selectedQuote(quote)) return;
  // The record keeps periods as decimal markers whatever the machine's.
  SessionReadError error;
  // Only a successful parse replaces session_; a failure is reported with its line and leaves the
  // job as it was.
  const std::optional<Session> job = ParseSession(quote.sessionText, session_, kPeriodLocale, error);
  if (!job) {
    complain("The job of record " + std::to_string(quote.summary.id) + " cannot be read (line " +
             std::to_string(error.line) + ": " + error.reason + ").");
    return;
  }
  session_ = *job;
  if (jobOpened_) jobOpened_();
}

void frmRegister::showSheet() {
  StoredQuote quote;
  if (!selectedQuote(quote)) return;
  // A folder of its own for each sheet shown: the viewer reads it after this
  // returns, and the program's own filled sheet stays as the last run left it.
  std::string folder = (fs::temp_directory_path() / "korvash-sheet-XXXXXX").string();
  // mkdtemp replaces the six X with a unique name and makes the folder, so two sheets shown one
  // after another never share a file.
  if (!::mkdtemp(folder.data())) {
    complain("No temporary folder for the sheet can be made.");
    return;
  }
  const std::string sheet = (fs::path(folder) / kFilledSheetName).string();
  std::string error;
  const DesktopSheetLibrary* sheets = LoadDesktopSheetLibrary(error);
  if (!sheets || !sheets->fillStoredSheet(quote, programFile(services_, kFormFileName), sheet, PathKind::ProgramName,
                                          services_.localeMarkers(), error)) {
    complain("The sheet of record " + std::to_string(quote.summary.id) + " cannot be filled: " + error);
    return;
  }
  const int code = services_.openDocument(sheet);
  // Only these three codes lead to the viewer hint; any other result shows nothing further.
  if (code == kOpenFileNotFound || code == kOpenPathNotFound || code == kOpenNoAssociation) {
    services_.showMessage("Please check if Acrobat Reader is installed", Buttons::Ok, Icon::None);
  }
}

void frmRegister::saveSheetAs(const QString& path) {
  StoredQuote quote;
  if (!selectedQuote(quote)) return;
  std::string error;
  const DesktopSheetLibrary* sheets = LoadDesktopSheetLibrary(error);
  if (!sheets || !sheets->fillStoredSheet(quote, programFile(services_, kFormFileName), path.toStdString(),
                                          PathKind::UserChosen, services_.localeMarkers(), error)) {
    complain("The sheet cannot be written to " + path.toStdString() + ": " + error);
  }
}

void frmRegister::exportCsv(const QString& path) {
  if (!reg_) return;
  // The rows the search shows, all of them, not only those fetched so far.
  std::string csv = CsvHeader();
  std::vector<QuoteSummary> rows;
  // A count of -1 asks for every row from the start.
  const RegisterResult r = reg_->list(model_.search(), 0, -1, rows);
  if (!r.ok()) {
    complain(r.message);
    return;
  }
  for (const auto& q : rows) csv += CsvRow(q);
  std::string reason;
  if (!WriteWholeFile(path.toStdString(), csv, PathKind::UserChosen, reason)) {
    complain("The register cannot be exported to " + path.toStdString() + ": " + reason);
  }
}

void frmRegister::deleteSelected() {
  if (!reg_) return;
  std::vector<int64_t> ids;
  for (const QModelIndex& index : ui.tblQuotes->selectionModel()->selectedRows()) {
    ids.push_back(model_.summary(index.row()).id);
  }
  if (ids.empty()) return;
  // Three selected rows give "the 3 selected quotes".
  const std::string what = ids.size() == 1 ? "the selected quote" : "the " + std::to_string(ids.size()) + " selected quotes";
  const int answer = services_.showMessage(
      "Delete " + what + " from the register? Customer names and phone numbers are personal data; "
      "deleted records cannot be brought back.",
      Buttons::YesNo, Icon::Warning, kWindowTitle);
  // Anything but Yes, closing the question included, leaves the register untouched.
  if (answer != kAnswerYes) return;
  const RegisterResult r = reg_->remove(ids);
  if (!r.ok()) complain(r.message);
  std::string problem;
  // The table is reloaded even after a failed removal, so it shows what the register now holds.
  if (!model_.reload(problem)) complain(problem);
  showCount();
}

void ShowQuoteRegister(QWidget* mainWindow, Session& session, Services& services, std::function<void()> jobOpened) {
  // Only direct children of the main window are searched; a window that was closed has deleted
  // itself, so a new one is made.
  auto* window = mainWindow->findChild<frmRegister*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window) {
    window = new frmRegister(session, services, std::move(jobOpened), mainWindow);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void QuoteRecorder::recordQuote(QObject* owner, const Session& session, const SelectionState& state,
                                const AnalysisSettings& settings) {
  if (!quoted_) return;
  const RecordingOutcome outcome =
      RecordIssuedQuote(ProgramRegisterPlace(inner_.programFolder()), session, state,
                        FDFText(session, state, inner_), AnalyseSpeeds(session, state, settings));
  // An empty message means there is nothing to tell.
  if (outcome.message.empty()) return;
  if (outcome.failed) {
    // A failure is told once per owner, since the property then silences later failures; with no
    // owner each failure is told, and messages that are not failures are always shown.
    if (owner && owner->property(kFailureToldProperty).toBool()) return;
    if (owner) owner->setProperty(kFailureToldProperty, true);
  }
  inner_.showMessage(outcome.message, Buttons::Ok, Icon::Warning, kWindowTitle);
}

}  // namespace korvash
