#include "desktop/session_dialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "desktop/field_filters.h"
#include "desktop/qt_look.h"
#include "desktop/qt_text.h"

namespace korvash {
namespace {

constexpr int kPathRole = Qt::UserRole;


std::string currentFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string("/") : folder.string();
}

std::string lastName(const std::string& path) {
  if (path == "/") return path;
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

std::string FolderCaption(const std::string& folder) { return kCaptionPrefix + folder + "]"; }

SessionDialog::SessionDialog(Session& session, Services& services, std::vector<Volume> volumes,
                             std::string startFolder, QWidget* parent)
    : QDialog(parent),
      session_(session),
      services_(services),
      volumes_(std::move(volumes)),
      startFolder_(startFolder.empty() ? currentFolder() : std::move(startFolder)) {}

void SessionDialog::setUp(const Controls& controls, bool enterOnDrives) {
  c_ = controls;
  look::setProgramIcon(this);
  look::setPointSize(this, 8.25);
  look::fitCaptions(this);

  {
    const QSignalBlocker quiet(c_.drives);
    for (const Volume& volume : volumes_) {
      c_.drives->addItem(toQt(volume.name));
      c_.drives->setItemData(c_.drives->count() - 1, toQt(volume.path), Qt::ToolTipRole);
    }
  }
  // The lists open on the start folder each time; a folder that cannot be
  // listed leaves them empty until the user picks another.
  if (!setFolder(startFolder_)) {
    dirFolder_ = startFolder_;
    fileFolder_ = startFolder_;
    showVolumeOf(startFolder_);
  }

  // The way down to the folder is always open: no branch marks that would
  // offer to fold it.
  c_.folders->setStyleSheet(QStringLiteral("QTreeView::branch { image: none; }"));

  const auto moveOn = [this] { services_.focusNextField(); };
  QList<QWidget*> moving{c_.folders, c_.files, c_.name};
  if (enterOnDrives) moving.prepend(c_.drives);
  for (QWidget* control : moving) attachKeys(control, KeyFamily::MoveOn, services_, moveOn);

  connect(c_.drives, &QComboBox::currentIndexChanged, this, [this](int index) { driveChanged(index); });
  connect(c_.folders, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { folderActivated(item); });
  // A click, or a selection moved with the keys, shows the file's name.
  const auto showSelected = [this] {
    if (const std::string name = selectedFile(); !name.empty()) c_.name->setText(toQt(name));
  };
  connect(c_.files, &QListWidget::itemClicked, this, showSelected);
  connect(c_.files, &QListWidget::itemSelectionChanged, this, showSelected);
  connect(c_.ok, &QPushButton::clicked, this, [this] { okClicked(); });
  connect(c_.cancel, &QPushButton::clicked, this, [this] { reject(); });
}

std::string SessionDialog::selectedFile() const {
  const QList<QListWidgetItem*> selected = c_.files->selectedItems();
  return selected.isEmpty() ? std::string() : selected.front()->text().toStdString();
}

void SessionDialog::reject() {
  session_.SessionFile.clear();
  QDialog::reject();
}

void SessionDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // No default button: Enter reaches a button only when it has the focus.
      if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
      return;
    case Qt::Key_Escape:
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void SessionDialog::driveChanged(int index) {
  if (index < 0 || static_cast<size_t>(index) >= volumes_.size()) return;
  // A volume opens on its own top folder; the volume the lists already show
  // keeps their folder, as a drive keeps its current folder.
  const size_t chosen = static_cast<size_t>(index);
  const std::string target = VolumeOf(dirFolder_, volumes_) == chosen ? dirFolder_ : volumes_[chosen].path;
  if (!setFolder(target)) {
    services_.showMessage(kDriveUnavailable, Buttons::Ok, Icon::None);
    // Back to the volume of the folder shown, which checks that one again.
    c_.drives->setCurrentIndex(static_cast<int>(VolumeOf(dirFolder_, volumes_)));
    return;
  }
  if (!ProbeWritable(dirFolder_)) services_.showMessage(kDriveNotWriteable, Buttons::Ok, Icon::None);
}

bool SessionDialog::setFolder(const std::string& folder) {
  const auto subfolders = ListSubfolders(folder);
  const auto files = ListFiles(folder, kSessionFilePattern);
  if (!subfolders || !files) return false;

  // The folder list shows the way down from the root, open, and the
  // folder's own subfolders below it.
  c_.folders->clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QTreeWidgetItem* parent = nullptr;
  for (const std::string& path : FolderChain(folder)) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(c_.folders);
    item->setText(0, toQt(lastName(path)));
    item->setIcon(0, open);
    item->setData(0, kPathRole, toQt(path));
    parent = item;
  }
  for (const std::string& name : *subfolders) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, toQt(name));
    item->setIcon(0, closed);
    item->setData(0, kPathRole, toQt(JoinFolder(folder, name)));
  }
  c_.folders->expandAll();
  c_.folders->setCurrentItem(parent);
  c_.folders->scrollToItem(parent, QAbstractItemView::PositionAtTop);
  dirFolder_ = folder;
  showVolumeOf(folder);

  // The file list follows the folder list.
  c_.files->clear();
  for (const std::string& name : *files) c_.files->addItem(toQt(name));
  const bool moved = !fileFolder_.empty() && fileFolder_ != folder;
  fileFolder_ = folder;
  if (moved) setWindowTitle(toQt(FolderCaption(folder)));
  return true;
}

void SessionDialog::folderActivated(QTreeWidgetItem* item) {
  const std::string path = item->data(0, kPathRole).toString().toStdString();
  if (path == dirFolder_) return;
  if (setFolder(path)) return;
  // Gone or closed to the user since it was listed: show the folder as it
  // is now.
  services_.beep();
  setFolder(dirFolder_);
}

void SessionDialog::showVolumeOf(const std::string& folder) {
  // The volume list follows the folder the user moved to, without a drive
  // check: picking a volume again then always goes to it.
  const QSignalBlocker quiet(c_.drives);
  c_.drives->setCurrentIndex(volumes_.empty() ? -1 : static_cast<int>(VolumeOf(folder, volumes_)));
}

frmDialog::frmDialog(Session& session, Services& services, QWidget* parent, std::vector<Volume> volumes,
                     std::string startFolder)
    : SessionDialog(session, services, std::move(volumes), std::move(startFolder), parent) {
  ui.setupUi(this);
  // A fixed dialog frame without minimise and maximise buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(size());
  setUp({ui.drvDialog, ui.dirDialog, ui.filDialog, ui.txtFilename, ui.cmdOK, ui.cmdCancel}, true);
}

void frmDialog::okClicked() {
  // The name box only shows the selection; the file list decides.
  session_.SessionFile = JoinFolder(folder(), selectedFile());
  accept();
}

frmSaveDialog::frmSaveDialog(Session& session, Services& services, QWidget* parent, std::vector<Volume> volumes,
                             std::string startFolder)
    : SessionDialog(session, services, std::move(volumes), std::move(startFolder), parent) {
  ui.setupUi(this);
  setUp({ui.drvDialog, ui.dirDialog, ui.filDialog, ui.txtFilename, ui.cmdOK, ui.cmdCancel}, false);
}

void frmSaveDialog::okClicked() {
  const std::string name = ui.txtFilename->text().toStdString();
  if (name.empty()) {
    services_.showMessage(kEnterFileName, Buttons::Ok, Icon::None);
    return;
  }
  // Only the very text of the selected entry asks; a name typed by hand
  // replaces its file without a question.
  const std::string selected = selectedFile();
  if (!selected.empty() && name == selected) {
    const int answer = services_.showMessage(
        "The file " + selected + " already exists.  Do you want to replace the existing file?", Buttons::YesNo,
        Icon::Warning, "Save Current Session");
    if (answer != kAnswerYes) return;
  }
  session_.SessionFile = JoinFolder(folder(), name);
  accept();
}

}  // namespace korvash
