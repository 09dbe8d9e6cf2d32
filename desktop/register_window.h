#pragma once
// "File" / "Quote Register...": every quote the program has issued, newest
// first, filtered as the user types, with the actions on the selected
// records. The table's model fetches rows from the register a page at a
// time, so that a register of a hundred thousand quotes opens at once.
//
// Also the desktop's recording step: QuoteRecorder stands in for the services
// during "Select Driveshaft", notes whether the run wrote and opened its
// quote, and then records it.

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis/speed_analysis.h"
#include "core/job/services.h"
#include "core/job/session.h"
#include "register/quote_register.h"
#include "ui_register_window.h"

namespace korvash {

class RegisterTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kPage = 200;
  enum Column { Date, Customer, Location, PO, Model, Motor, Span, ColumnCount };

  explicit RegisterTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Numbers are shown with the machine's decimal marker.
  void setMarkers(const LocaleMarkers& markers) { markers_ = markers; }

  // The register shown (not owned); null shows nothing. Runs the search again.
  void setRegister(QuoteRegister* reg);
  // Filters on every searchable column; false with the reason when the
  // register cannot be read.
  bool setSearch(const std::string& search, std::string& problem);
  bool reload(std::string& problem) { return setSearch(search_, problem); }

  const std::string& search() const { return search_; }
  int64_t total() const { return total_; }
  const QuoteSummary& summary(int row) const { return rows_[static_cast<size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  QuoteRegister* reg_ = nullptr;
  std::string search_;
  int64_t total_ = 0;
  std::vector<QuoteSummary> rows_;
  LocaleMarkers markers_;
};

class frmRegister : public QDialog {
  Q_OBJECT

 public:
  // jobOpened: called after "Open as Current Job" has put a record's job into
  // session (the main window refreshes as after "Open Previous Session").
  frmRegister(Session& session, Services& services, std::function<void()> jobOpened, QWidget* parent = nullptr);
  ~frmRegister() override;

  RegisterTableModel& model() { return model_; }
  QuoteRegister* quoteRegister() const { return reg_.get(); }

  // The actions, as the buttons run them; the file dialogs' answers are
  // given here so that the tests can run them without a dialog.
  void openAsCurrentJob();
  void showSheet();
  void saveSheetAs(const QString& path);
  void exportCsv(const QString& path);
  void deleteSelected();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void searchChanged(const QString& text);
  void selectionChanged();
  void keepChanged(bool keep);
  void showCount();
  bool selectedQuote(StoredQuote& quote);
  void complain(const std::string& message);
  void restoreLook();
  void keepLook();

  Ui::frmRegister ui;
  Session& session_;
  Services& services_;
  std::function<void()> jobOpened_;
  std::unique_ptr<QuoteRegister> reg_;
  RegisterTableModel model_;
  // A text of one or two letters is searched without the trigram index (a
  // pass over the whole table): while the user goes on typing it waits.
};

// Opens the register window of the main window (one at a time).
void ShowQuoteRegister(QWidget* mainWindow, Session& session, Services& services, std::function<void()> jobOpened);

class QuoteRecorder : public Services {
 public:
  explicit QuoteRecorder(Services& inner) : inner_(inner) {}

  int showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title = {}) override {
    return inner_.showMessage(text, buttons, icon, title);
  }
  std::optional<int> showManualSelection(const Session& session) override { return inner_.showManualSelection(session); }
  void showWeights(const WeightTableData& table) override { inner_.showWeights(table); }
  void beep() override { inner_.beep(); }
  void focusNextField() override { inner_.focusNextField(); }
  std::string programFolder() const override { return inner_.programFolder(); }
  ProgramVersion programVersion() const override { return inner_.programVersion(); }
  std::string todayText() const override { return inner_.todayText(); }
  LocaleMarkers localeMarkers() const override { return inner_.localeMarkers(); }
  int openDocument(const std::string& path) override {
    quoted_ = true;  // offered only once the quote file is written
    return inner_.openDocument(path);
  }

  // Records the run's quote when it wrote one. A failure is told once per
  // program run (the owner, the main window, keeps that it was told).
  void recordQuote(QObject* owner, const Session& session, const SelectionState& state,
                   const AnalysisSettings& settings);

 private:
  Services& inner_;
  bool quoted_ = false;
};

}  // namespace korvash
