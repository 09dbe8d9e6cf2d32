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
// formData, when not empty, is the form data file at path as the program
// wrote it: the sheet is filled from these bytes rather than from the file
// read back, which another copy of the program may have replaced since.
int OpenDocumentOnDesktop(const std::string& path, const SheetPageAdder& addPages = {},
                          const std::string& formData = {});
int OpenDocumentOnDesktop(const std::string& path, DesktopSystem& system, const SheetPageAdder& addPages = {},
                          const std::string& formData = {});

// Gives a path to the same file that holds no space and no character a
// shell acts on (a link), or empty when it cannot.
using SafePathMaker = std::function<std::string(const std::string& file)>;

// Whether every character of path is an ASCII letter or digit or one of
// "/._-+": text a shell reads as it stands, in quotes or out of them.
bool ShellSafePath(const std::string& path);

// A link to file in a folder of the program's own (mode 0700, made in
// $TMPDIR when that path is plain, else in /tmp), named after the file with
// every other character as "_"; the folder and its links are removed when
// the program ends. Empty when the link cannot be made.
std::string PrivateShellSafeLink(const std::string& file);

// The argument vector that starts the application of a desktop entry on one
// file: its Exec line with the file put in for the field codes (or appended
// when the line has none). Falls back to xdg-open when the entry cannot be
// found or has no Exec line. Entries are looked up in the XDG data folders.
// Empty when the file cannot be handed over safely (see ExecArguments).
std::vector<std::string> LaunchArguments(const std::string& desktopEntry, const std::string& file,
                                         const SafePathMaker& safePath = PrivateShellSafeLink);

// Splits an Exec value (as stored, before its string escapes are resolved)
// into arguments and puts the file in for %f, %F, %u and %U. A field code
// that is a whole argument gets the file as it is: no shell reads it. A field
// code inside a longer argument (or right after -c, -lc, ...) may land in a shell
// command line (sh -c "viewer \"%f\""); no text is ever built around the
// file's name there: a path for which ShellSafePath holds goes in as it is,
// any other is replaced by safePath's link, and without one the result is
// empty (nothing is started).
std::vector<std::string> ExecArguments(const std::string& exec, const std::string& file,
                                       const SafePathMaker& safePath = PrivateShellSafeLink);

}  // namespace korvash
