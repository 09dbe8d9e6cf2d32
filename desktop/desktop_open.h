#pragma once
// Opening a document on a Linux desktop, with the result codes the quote
// launch understands. The desktop's file associations decide the viewer. A
// form data file goes to the application associated with form data files when
// there is one; otherwise the sheet filler makes the filled selection sheet
// beside it and the desktop's PDF application opens that, so the user sees
// the filled sheet in whatever PDF viewer they have.

#include <functional>
#include <string>
#include <vector>

#include "core/job/services.h"
#include "sheet/sheet_filler.h"

namespace korvash {

// The two operations that reach the desktop, kept apart so that tests can
// stand in for them.
class DesktopSystem {
 public:
  virtual ~DesktopSystem() = default;
  // Desktop entry id of the default application for a MIME type
  // ("org.example.Viewer.desktop"); empty when none is associated.
  virtual std::string defaultApplication(const std::string& mimeType) = 0;
  // Starts a program with these arguments (argv[0] is looked up on PATH),
  // detached: the caller does not wait for it. False when it cannot be started.
  virtual bool startDetached(const std::vector<std::string>& argv) = 0;
};

// The real desktop: xdg-mime for the associations, Qt's detached process
// start for the viewer.
class XdgDesktopSystem : public DesktopSystem {
 public:
  std::string defaultApplication(const std::string& mimeType) override;
  bool startDetached(const std::vector<std::string>& argv) override;
};

// The open-document service on a Linux desktop; result codes: 2 the form data file or the
// form is missing, 3 the folder is missing, 31 no PDF application associated, >32 the viewer
// was started, another value <= 32 any other failure. When the desktop has an application for
// form data files (xdg-mime), the FDF is opened as it is; otherwise the filler makes the filled
// sheet and the desktop's default PDF application opens it. Start the viewer with an argument
// vector (never a shell command line), detached. A relative path is made absolute first.
// addPages, when given, adds the program's own pages to the sheet the filler
// makes (not to a form data file handed to a viewer of its own), in the
// filler's pass: the program adds its speed analysis page there.
int OpenDocumentOnDesktop(const std::string& path, const SheetPageAdder& addPages = {});
int OpenDocumentOnDesktop(const std::string& path, DesktopSystem& system, const SheetPageAdder& addPages = {});

// The argument vector that starts the application of a desktop entry on one
// file: its Exec line with the file put in for the field codes (or appended
// when the line has none). Falls back to xdg-open when the entry cannot be
// found or has no Exec line. Entries are looked up in the XDG data folders.
std::vector<std::string> LaunchArguments(const std::string& desktopEntry, const std::string& file);

// Splits an Exec value (as stored, before its string escapes are resolved)
// into arguments and puts the file in for %f, %F, %u and %U. A field code
// inside a quoted argument gets the file quoted for a shell, as the desktop
// libraries do, since such an argument is most often a shell command line
// ("sh -c \"viewer %f\""): no character of a folder name is ever run.
std::vector<std::string> ExecArguments(const std::string& exec, const std::string& file);

// The text in single quotes for a POSIX shell, each ' written as '\''.
std::string ShellQuoted(const std::string& text);

}  // namespace korvash
