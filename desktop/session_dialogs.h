#pragma once
// The open and save dialogs of the session files: a volume list, a folder
// list and a list of the folder's ".dsd" files, a name box and OK / Cancel.
// Each hands the chosen path back in Session::SessionFile, empty when the
// user cancelled or closed the window.

#include <QDialog>
#include <string>
#include <vector>

#include "core/job/services.h"
#include "core/job/session.h"
#include "desktop/drive_list.h"
#include "ui_open_dialog.h"
#include "ui_save_dialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvash {

inline constexpr const char* kDriveUnavailable = "Drive Unavailable";
inline constexpr const char* kDriveNotWriteable = "Drive Not Writeable";
inline constexpr const char* kEnterFileName = "Please enter a file name.";
inline constexpr const char* kCaptionPrefix = "Dialog Box - [";

// The caption both dialogs show once the file list has moved to a folder.
std::string FolderCaption(const std::string& folder);

// What the two dialogs share: the lists, their handlers and the keys.
class SessionDialog : public QDialog {
  Q_OBJECT

 public:
  // The folder the file list shows.
  const std::string& folder() const { return fileFolder_; }

 protected:
  struct Controls {
    QComboBox* drives;
    QTreeWidget* folders;
    QListWidget* files;
    QLineEdit* name;
    QPushButton* ok;
    QPushButton* cancel;
  };

  SessionDialog(Session& session, Services& services, std::vector<Volume> volumes, std::string startFolder,
                QWidget* parent);

  // Called by each dialog once its form is set up. enterOnDrives: Enter in
  // the volume list moves on as in the other lists.
  void setUp(const Controls& controls, bool enterOnDrives);

  // The name selected in the file list; empty when none is.
  std::string selectedFile() const;

  // Cancel, the close box: no path.
  void reject() override;
  // Enter presses only a focused button; Escape does nothing.
  void keyPressEvent(QKeyEvent* event) override;

  virtual void okClicked() = 0;

  Session& session_;
  Services& services_;

 private:
  void driveChanged(int index);
  // Shows the folder in the folder list and the file list; false, with the
  // lists unchanged, when the folder cannot be listed.
  bool setFolder(const std::string& folder);
  void setFileFolder(const std::string& folder);
  void folderActivated(QTreeWidgetItem* item);
  void showVolumeOf(const std::string& folder);

  Controls c_{};
  std::vector<Volume> volumes_;
  std::string startFolder_;
  std::string dirFolder_;
  std::string fileFolder_;
};

// "Open Previous Session": OK takes the file selected in the file list.
class frmDialog : public SessionDialog {
  Q_OBJECT

 public:
  // The lists start on startFolder, the process's current folder by default.
  frmDialog(Session& session, Services& services, QWidget* parent = nullptr,
            std::vector<Volume> volumes = SystemVolumes(), std::string startFolder = {});

 protected:
  void okClicked() override;

 private:
  Ui::frmDialog ui;
};

// "Save Current Session": OK takes the typed name, asking first when it is
// the very name selected in the file list. The ".dsd" extension is the save
// command's business, not the dialog's.
class frmSaveDialog : public SessionDialog {
  Q_OBJECT

 public:
  frmSaveDialog(Session& session, Services& services, QWidget* parent = nullptr,
                std::vector<Volume> volumes = SystemVolumes(), std::string startFolder = {});

 protected:
  void okClicked() override;

 private:
  Ui::frmSaveDialog ui;
};

}  // namespace korvash
