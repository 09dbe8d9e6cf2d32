#pragma once
// Helpers of the session file and user data tests: the process's current
// folder for the length of a test, and clicks on entries of the dialogs'
// folder and file lists.

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

namespace korvash::test {

// The dialogs' lists start on the process's current folder; a test that
// moves it puts it back.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// The folder list's entry that stands for the path, or nullptr.
inline QTreeWidgetItem* folderEntry(QTreeWidget* list, const std::string& path) {
  for (QTreeWidgetItemIterator it(list); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toString().toStdString() == path) return *it;
  }
  return nullptr;
}

// The user double-clicks the folder list's entry for the path.
inline bool doubleClickFolder(QTreeWidget* list, const std::string& path) {
  QTreeWidgetItem* item = folderEntry(list, path);
  if (!item) return false;
  list->scrollToItem(item);
  const QPoint centre = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
  return true;
}

// The user clicks the file list's entry with this name.
inline bool clickFile(QListWidget* list, const QString& name) {
  const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found.isEmpty()) return false;
  list->scrollToItem(found.front());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
  return true;
}

inline std::vector<std::string> entries(const QListWidget* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
  return names;
}

// Lines of a CRLF text file, without their line ends.
inline std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace korvash::test
