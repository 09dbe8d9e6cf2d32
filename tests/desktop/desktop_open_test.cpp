/*
 * Checks OpenDocumentOnDesktop, which chooses a viewer through a DesktopSystem from the file's
 * MIME type and returns a code above 32 once the viewer starts, or a named kOpen error code. A
 * form data file goes unchanged to a form data viewer if one is associated; otherwise its form is
 * filled into the sheet beside it, optional pages are added, and the PDF viewer gets the sheet.
 * FakeDesktop records the questions asked and the argument vectors it would start, while the
 * Desktop fixture points the XDG data variables at a temp folder holding the test's own desktop
 * entries. Later groups check how Exec lines become argument vectors, the shell-safe link, the
 * real XdgDesktopSystem, and the messages LaunchQuote shows for each result code.
 */
#include "desktop/desktop_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/files/quote_launch.h"
#include "sheet/sheet_filler.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

// Stands in for xdg-mime and the program start.
class FakeDesktop : public DesktopSystem {
 public:
  // Records every MIME type asked, then answers from associations; a type with no entry gets an
  // empty string, which the code under test reads as no association.
  std::string defaultApplication(const std::string& mimeType) override {
    asked.push_back(mimeType);
    const auto it = associations.find(mimeType);
    return it == associations.end() ? std::string() : it->second;
  }
  // Records the argument vector without running anything; with startSucceeds false the start
  // fails, which the ViewerDoesNotStart case expects to give kOpenLaunchFailed with a start tried.
  bool startDetached(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return startSucceeds;
  }
  std::map<std::string, std::string> associations;
  bool startSucceeds = true;
  std::vector<std::string> asked;
  std::vector<std::vector<std::string>> started;
};

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // Saves the old value, or nullopt when the variable was unset, before overwriting, so the
  // destructor can either put the value back or unset the variable again.
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  // Restores in reverse order, so a variable set twice in one test ends on its value from before
  // the first set, not on the one in between.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Desktop entries live in a data folder of the test's own.
class Desktop : public ::testing::Test {
 public:
  // Both XDG data variables point at the temp folder, so the desktop entries written here are the
  // ones the lookup reads; the form data entry puts --import before %f, the PDF entry uses %U.
  void SetUp() override {
    fs::create_directories(xdg.file("applications"));
    env.set("XDG_DATA_HOME", xdg.str());
    env.set("XDG_DATA_DIRS", xdg.str());
    entry("korvash-fdf-viewer.desktop", "fdfviewer --import %f");
    entry("korvash-pdf-viewer.desktop", "pdfviewer %U");
  }
  void entry(const std::string& id, const std::string& exec) {
    test::writeFile(xdg.file("applications") / id,
                    "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + exec + "\n");
  }
  // The form is copied beside the quote as KORVASH.pdf because filling reads it from there;
  // withForm false leaves it out, and the FormMissing case expects kOpenFileNotFound.
  void quote(bool withForm = true) {
    fs::copy_file(test::SheetFixture("quote_inch.fdf"), job.file("KORVASH.fdf"));
    if (withForm) fs::copy_file(test::BuiltForm(), job.file("KORVASH.pdf"));
  }
  std::string fdf() const { return job.file("KORVASH.fdf").string(); }
  // The filled sheet is expected in the job folder under kFilledSheetName.
  std::string sheet() const { return job.file(kFilledSheetName).string(); }

  test::TempFolder xdg;
  test::TempFolder job;
  ScopedEnv env;
  FakeDesktop desktop;
};

// With a form data viewer associated, %f becomes the quote's own path after --import, and no sheet
// is written.
TEST_F(Desktop, FormDataViewerGetsTheFileAsItIs) {
  quote();
  desktop.associations["application/vnd.fdf"] = "korvash-fdf-viewer.desktop";
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  // Any result above 32 counts as started; the LaunchMessage cases show 33 gives no message.
  EXPECT_GT(OpenDocumentOnDesktop(fdf(), desktop), 32);
  ASSERT_EQ(desktop.started.size(), 1u);
  EXPECT_EQ(desktop.started[0], (std::vector<std::string>{"fdfviewer", "--import", fdf()}));
  EXPECT_FALSE(fs::exists(sheet()));
}

// Without a form data viewer, the form is filled, %U becomes the sheet's path, and the sheet holds
// text taken from the quote.
TEST_F(Desktop, WithoutAFormDataViewerThePdfViewerShowsTheFilledSheet) {
  quote();
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  EXPECT_GT(OpenDocumentOnDesktop(fdf(), desktop), 32);
  ASSERT_EQ(desktop.started.size(), 1u);
  EXPECT_EQ(desktop.started[0], (std::vector<std::string>{"pdfviewer", sheet()}));
  EXPECT_NE(test::PdfText(sheet()).find("TQ67 425L"), std::string::npos);
}

// The quote the program has just written is filled from its bytes: another
// copy of the program may have replaced KORVASH.fdf on disk since.
TEST_F(Desktop, TheSheetIsFilledFromTheQuoteInMemory) {
  // The disk holds the inch fixture while the bytes passed in come from the metric fixture, so the
  // customer name found in the sheet shows which was used.
  quote();  // on disk: the Northfield job
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  const std::string written = test::readFile(test::SheetFixture("quote_metric_unicode.fdf"));
  // The third argument, {}, adds no pages; the fourth gives the quote's bytes, which are filled
  // instead of the file at the path.
  EXPECT_GT(OpenDocumentOnDesktop(fdf(), desktop, {}, written), 32);
  QPDF filled;
  filled.processFile(sheet().c_str());
  std::string name;
  // Finds the txtCustName field among the AcroForm fields and reads its value as UTF-8.
  for (auto& field : filled.getRoot().getKey("/AcroForm").getKey("/Fields").aitems())
    if (field.getKey("/T").getUTF8Value() == "txtCustName") name = field.getKey("/V").getUTF8Value();
  EXPECT_EQ(name, "\u0141\u00f3d\u017a Ch\u0142odnie");
  // Bytes that are no form data file fail as the file would.
  EXPECT_EQ(OpenDocumentOnDesktop(fdf(), desktop, {}, "garbage"), kOpenBadFormat);
}

// The program's own quote: its pages join the filled sheet before the viewer
// starts; a form data viewer fills the form itself and no page is added.
TEST_F(Desktop, ProgramPagesJoinTheFilledSheetBeforeTheViewerStarts) {
  quote();
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  int added = 0;
  // The adder must run once, on the filled sheet of two pages, and before any viewer has been
  // started.
  const SheetPageAdder addPage = [&](QPDF& pdf, std::string&) {
    EXPECT_TRUE(desktop.started.empty());
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 2u);
    ++added;
    return true;
  };
  EXPECT_GT(OpenDocumentOnDesktop(fdf(), desktop, addPage), 32);
  EXPECT_EQ(added, 1);

  // Once a form data viewer is associated the quote goes to it unfilled, so the adder is not
  // called and added stays at 1.
  desktop.associations["application/vnd.fdf"] = "korvash-fdf-viewer.desktop";
  EXPECT_GT(OpenDocumentOnDesktop(fdf(), desktop, addPage), 32);
  EXPECT_EQ(added, 1);
}

// A page that cannot be added is no half-made sheet: nothing opens.
TEST_F(Desktop, APageThatFailsMakesNoSheet) {
  quote();
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  // A failing adder sets an error and returns false; the whole open then gives kOpenBadFormat,
  // leaves no sheet file and starts nothing.
  const SheetPageAdder failing = [](QPDF&, std::string& error) {
    error = "no room";
    return false;
  };
  EXPECT_EQ(OpenDocumentOnDesktop(fdf(), desktop, failing), kOpenBadFormat);
  EXPECT_FALSE(fs::exists(sheet()));
  EXPECT_TRUE(desktop.started.empty());
}

// xdg-open builds shell text around the file itself: it gets a plain link to
// the sheet, whose name holds spaces.
TEST_F(Desktop, UnknownEntryFallsBackToXdgOpenWithAPlainLink) {
  quote();
  // The association names an entry that is not in the data folder, so the start falls back to
  // xdg-open with two arguments, the second a shell-safe path leading to the sheet.
  desktop.associations["application/pdf"] = "gone.desktop";
  EXPECT_GT(OpenDocumentOnDesktop(fdf(), desktop), 32);
  ASSERT_EQ(desktop.started.size(), 1u);
  ASSERT_EQ(desktop.started[0].size(), 2u);
  EXPECT_EQ(desktop.started[0][0], "xdg-open");
  EXPECT_TRUE(ShellSafePath(desktop.started[0][1])) << desktop.started[0][1];
  EXPECT_TRUE(fs::equivalent(desktop.started[0][1], sheet()));
  // A path that is already plain goes to xdg-open unchanged.
  EXPECT_EQ(LaunchArguments("gone.desktop", "/plain/KORVASH.pdf"),
            (std::vector<std::string>{"xdg-open", "/plain/KORVASH.pdf"}));
}

// A PDF path goes straight to the viewer as its last argument; no form is filled and no sheet is
// written.
TEST_F(Desktop, APdfIsOpenedWithoutFilling) {
  fs::copy_file(test::BuiltForm(), job.file("KORVASH.pdf"));
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  EXPECT_GT(OpenDocumentOnDesktop(job.file("KORVASH.pdf").string(), desktop), 32);
  ASSERT_EQ(desktop.started.size(), 1u);
  EXPECT_EQ(desktop.started[0].back(), job.file("KORVASH.pdf").string());
  EXPECT_FALSE(fs::exists(sheet()));
}

// arrange prepares the fixture, path picks the file to open, code is the expected result, and
// started says whether a start was tried.
struct CodeCase {
  const char* name;
  void (*arrange)(Desktop&);
  std::string (*path)(const Desktop&);
  int code;
  bool started;
};

// Test names, not bytes, in listings.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

// Combining the fixture with the parameter gives each case fresh temp folders and environment from
// Desktop::SetUp before arrange runs.
class OpenCode : public Desktop, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(OpenCode, TellsWhatWentWrong) {
  GetParam().arrange(*this);
  EXPECT_EQ(OpenDocumentOnDesktop(GetParam().path(*this), desktop), GetParam().code);
  EXPECT_EQ(!desktop.started.empty(), GetParam().started);
}

std::string QuotePath(const Desktop& d) { return d.fdf(); }
void WithPdfViewer(Desktop& d) { d.desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop"; }

// Folder missing gives kOpenPathNotFound, a missing quote or form kOpenFileNotFound, no PDF viewer
// or an unknown type kOpenNoAssociation, unreadable data kOpenBadFormat, an unwritable sheet
// kOpenAccessDenied, a failed start kOpenLaunchFailed.
INSTANTIATE_TEST_SUITE_P(
    Codes, OpenCode,
    ::testing::Values(
        CodeCase{"FolderMissing", [](Desktop& d) { WithPdfViewer(d); },
                 [](const Desktop& d) {
                   return (d.job.path() / "gone" / "KORVASH.fdf").string();
                 },
                 kOpenPathNotFound, false},
        CodeCase{"FormDataFileMissing", [](Desktop& d) { WithPdfViewer(d); }, QuotePath, kOpenFileNotFound, false},
        CodeCase{"FormMissing",
                 [](Desktop& d) {
                   WithPdfViewer(d);
                   d.quote(false);
                 },
                 QuotePath, kOpenFileNotFound, false},
        CodeCase{"NoPdfApplication", [](Desktop& d) { d.quote(); }, QuotePath,
                 kOpenNoAssociation, false},
        CodeCase{"UnreadableFormData",
                 [](Desktop& d) {
                   WithPdfViewer(d);
                   test::writeFile(d.job.file("KORVASH.fdf"), "garbage");
                   fs::copy_file(test::BuiltForm(), d.job.file("KORVASH.pdf"));
                 },
                 QuotePath, kOpenBadFormat, false},
        CodeCase{"SheetCannotBeWritten",
                 [](Desktop& d) {
                   WithPdfViewer(d);
                   d.quote();
                   // A folder where the sheet should go makes writing the sheet fail.
                   fs::create_directory(d.job.file(kFilledSheetName));
                 },
                 QuotePath, kOpenAccessDenied, false},
        CodeCase{"ViewerDoesNotStart",
                 [](Desktop& d) {
                   WithPdfViewer(d);
                   d.quote();
                   d.desktop.startSucceeds = false;
                 },
                 QuotePath, kOpenLaunchFailed, true},
        CodeCase{"UnknownFileType",
                 [](Desktop& d) {
                   WithPdfViewer(d);
                   // A text file finds no viewer even though a PDF viewer is associated.
                   test::writeFile(d.job.file("notes.txt"), "x");
                 },
                 [](const Desktop& d) { return d.job.file("notes.txt").string(); },
                 kOpenNoAssociation, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Exec lines of desktop entries ----------------------------------------

struct ExecCase {
  // argv is the vector expected when the file "/j/K S.pdf" is opened, with FakeLink as the link
  // maker.
  const char* name;
  const char* exec;
  std::vector<std::string> argv;  // for the file "/j/K S.pdf"
};

void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

// Stands in for the private link folder.
std::string FakeLink(const std::string&) { return "/safe/K_S.pdf"; }

TEST_P(ExecLine, BecomesAnArgumentVector) {
  EXPECT_EQ(ExecArguments(GetParam().exec, "/j/K S.pdf", FakeLink), GetParam().argv);
}

// A code standing alone as an argument gets the file's own path; a code inside a larger argument,
// and a shell's -c command even when it is the code alone, gets the link. %% gives %, %i %c %k are
// dropped, a line without a code gets the file appended, and an empty line gives no arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecLine,
    ::testing::Values(ExecCase{"FileCode", "evince %f", {"evince", "/j/K S.pdf"}},
                      ExecCase{"UrlListCode", "okular --unique %U", {"okular", "--unique", "/j/K S.pdf"}},
                      ExecCase{"NoCodeAppendsTheFile", "viewer -w", {"viewer", "-w", "/j/K S.pdf"}},
                      ExecCase{"QuotedProgram", "\"/opt/My Viewer/bin/view\" %f", {"/opt/My Viewer/bin/view", "/j/K S.pdf"}},
                      ExecCase{"EscapesInsideQuotes", "view \"a\\\\\"b\\\\$c\" %f", {"view", "a\"b$c", "/j/K S.pdf"}},
                      ExecCase{"QuotedWholeCode", "view \"%f\"", {"view", "/j/K S.pdf"}},
                      ExecCase{"CodeInsideAnArgument", "view --file=%f", {"view", "--file=/safe/K_S.pdf"}},
                      ExecCase{"PercentAndDroppedCodes", "view %i %c --zoom=100%% %k %f", {"view", "--zoom=100%", "/j/K S.pdf"}},
                      ExecCase{"SpaceEscape", "view\\s--x %f", {"view", "--x", "/j/K S.pdf"}},
                      ExecCase{"ShellCommandGetsTheLink", "sh -c \"viewer %f\"", {"sh", "-c", "viewer /safe/K_S.pdf"}},
                      ExecCase{"ShellCommandAlone", "sh -c %f", {"sh", "-c", "/safe/K_S.pdf"}},
                      ExecCase{"LoginShellCommandAlone", "bash -lc %f", {"bash", "-lc", "/safe/K_S.pdf"}},
                      ExecCase{"OptionBeforeTheFile", "view -v %f", {"view", "-v", "/j/K S.pdf"}},
                      ExecCase{"QuotedCodeBesideAPlainOne", "run \"x %f\" %f", {"run", "x /safe/K_S.pdf", "/j/K S.pdf"}},
                      ExecCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shell never sees the file name: characters it would act on stay data.
TEST(ExecFileName, IsNeverInterpreted) {
  // No shell runs, so the file's characters reach the viewer as one argument, exactly as given.
  const std::string hostile = "/tmp/$(rm -rf ~); `x` \"q\".pdf";
  EXPECT_EQ(ExecArguments("viewer %f", hostile, FakeLink), (std::vector<std::string>{"viewer", hostile}));
}

// Inside an argument the file goes in as a plain path (its own, or the
// link), never with quoting of ours around it; without a link nothing starts.
TEST(ExecFileName, InsideAnArgumentIsAPlainPathOrNothing) {
  // Each of these lines puts the code in a shell string, inside double quotes, inside single
  // quotes, or right after the closing quote; each must yield three arguments with the link in the
  // last and none of the file's text.
  const std::string hostile = "/w/a$(touch X)b`touch Y`c;touch Z;d/KORVASH.pdf";
  for (const char* exec : {"sh -c \"viewer \\\"%f\\\"\"", "sh -c \"viewer '%f'\"", "sh -c \"viewer \"%f"}) {
    SCOPED_TRACE(exec);
    const auto argv = ExecArguments(exec, hostile, FakeLink);
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_NE(argv[2].find("/safe/K_S.pdf"), std::string::npos) << argv[2];
    EXPECT_EQ(argv[2].find("touch"), std::string::npos) << argv[2];
    // A link maker returning nothing, or returning the file's own path, which is not shell-safe,
    // makes ExecArguments return no arguments at all, so nothing starts.
    EXPECT_TRUE(ExecArguments(exec, hostile, [](const std::string&) { return std::string(); }).empty());
    EXPECT_TRUE(ExecArguments(exec, hostile, [](const std::string& f) { return f; }).empty());
  }
  // A file whose own path is already shell-safe goes into the shell string as it is, without the
  // link.
  EXPECT_EQ(ExecArguments("sh -c \"viewer '%f'\"", "/plain/dir_1/K-S.pdf", FakeLink),
            (std::vector<std::string>{"sh", "-c", "viewer '/plain/dir_1/K-S.pdf'"}));
}

TEST(ExecFileName, PlainPathsHoldNothingAShellActsOn) {
  // Letters, digits, slash, dash, underscore and dot pass; the list below fails, including the
  // empty path, a non-ASCII UTF-8 byte and an embedded NUL, which the length-4 string keeps.
  EXPECT_TRUE(ShellSafePath("/tmp/korvash-Ab12/KORVASH_Selection_Sheet.pdf"));
  for (const std::string& bad : std::vector<std::string>{"", "/a b", "/a'b", "/a\"b", "/a$b", "/a`b", "/a;b", "/a&b", "/a|b", "/a*b", "/a~b",
                                "/a\\b", "/a\nb", "/a(b", "/a<b", "/a#b", "/a!b", "/a\xc3\xa9" "b", std::string("/a\0b", 4)})
    EXPECT_FALSE(ShellSafePath(bad)) << bad;
}

// The real link: in a folder of the program's own that no one else may
// enter, named plainly, leading to the file.
TEST(ExecFileName, PrivateLinkLeadsToTheFile) {
  test::TempFolder folder;
  const fs::path odd = folder.file("a$(touch X)b`touch Y`c;touch Z;d");
  fs::create_directory(odd);
  test::writeFile(odd / "KORVASH Selection Sheet.pdf", "%PDF-1.4\n");
  // The link's name is the file's name with spaces made underscores; it is a symlink in a folder
  // owned by the current user with mode 0700.
  const std::string link = PrivateShellSafeLink((odd / "KORVASH Selection Sheet.pdf").string());
  ASSERT_TRUE(ShellSafePath(link)) << link;
  EXPECT_EQ(fs::path(link).filename(), "KORVASH_Selection_Sheet.pdf");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::equivalent(link, odd / "KORVASH Selection Sheet.pdf"));
  struct stat info {};
  ASSERT_EQ(::stat(fs::path(link).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  // A second link of the same name replaces the first.
  test::writeFile(folder.file("KORVASH Selection Sheet.pdf"), "%PDF-1.4\n");
  // A second file with the same name gets the same link path, now leading to the second file.
  EXPECT_EQ(PrivateShellSafeLink(folder.file("KORVASH Selection Sheet.pdf").string()), link);
  EXPECT_TRUE(fs::equivalent(link, folder.file("KORVASH Selection Sheet.pdf")));
}

// ---- Hostile folder names through the real start ----------------------------

// The desktop's association is faked; the start and the viewer are real. The
// viewer is a script on PATH that writes how many arguments it got and the
// first one.
class RealStart : public DesktopSystem {
 public:
  // Always names the entry written by the test, while starts go to the real XdgDesktopSystem.
  std::string defaultApplication(const std::string&) override { return "korvash-hostile.desktop"; }
  bool startDetached(const std::vector<std::string>& argv) override { return real.startDetached(argv); }
  XdgDesktopSystem real;
};

struct HostileCase {
  const char* name;
  const char* exec;
  bool plain;  // the viewer gets the file's own path
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileFolder : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFolder, ViewerGetsTheOnePathAndNothingRuns) {
  // xdg holds the entry, bin holds the viewer script put first on PATH, and scratch is the working
  // folder holding the test folders and the record.
  test::TempFolder xdg, bin, scratch;
  fs::create_directories(xdg.file("applications"));
  test::writeFile(xdg.file("applications") / "korvash-hostile.desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=V\nExec=") + GetParam().exec + "\n");
  const fs::path record = scratch.file("record");
  // The script writes to a .part file and moves it into place, so the waiting loop never reads a
  // record only half written.
  test::writeFile(bin.file("korvash-test-viewer"),
                  "#!/bin/sh\n{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > \"$KORVASH_TEST_RECORD.part\"\n"
                  "mv \"$KORVASH_TEST_RECORD.part\" \"$KORVASH_TEST_RECORD\"\n");
  fs::permissions(bin.file("korvash-test-viewer"), fs::perms::owner_all);
  ScopedEnv env;
  env.set("XDG_DATA_HOME", xdg.str());
  env.set("XDG_DATA_DIRS", xdg.str());
  env.set("PATH", bin.str() + ":" + std::getenv("PATH"));
  env.set("KORVASH_TEST_RECORD", record.string());

  // The program runs from the scratch folder, which holds the hostile folders;
  // each is given by a relative path, as a dash would be read as an option.
  const fs::path oldCwd = fs::current_path();
  fs::current_path(scratch.path());
  // The names hold ampersands, command substitution, quotes, a leading dash, a tab and a redirect,
  // each a character a shell would act on.
  const std::vector<std::string> names = {"R&D $(touch X)", "it's \"quoted\"; touch X", "-rf a b & touch X |",
                                          "`touch X` > out", "tab\there", "a$(touch X)b`touch Y`c;touch Z;d"};
  for (const std::string& name : names) {
    // The record of the previous name is removed so the wait below sees only this name's run.
    fs::remove(record);
    fs::create_directory(scratch.path() / name);
    const fs::path pdf = scratch.path() / name / "KORVASH.pdf";
    test::writeFile(pdf, "%PDF-1.4\n");
    RealStart desktop;
    EXPECT_EQ(OpenDocumentOnDesktop(name + "/KORVASH.pdf", desktop), kOpenStarted) << name;
    // Waits up to 400 times 25 ms, ten seconds, for the detached viewer to write its record.
    for (int i = 0; i < 400 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(record)) << name;
    // The viewer got one argument: the file itself, or (where the entry may
    // hand it to a shell) a plain link to it.
    const std::string got = test::readFile(record);
    // The first line is the argument count; "1" means the folder name was not split into several
    // arguments.
    ASSERT_EQ(got.substr(0, 2), "1\n") << name << ": " << got;
    const std::string viewed = got.substr(2);
    if (GetParam().plain) EXPECT_EQ(viewed, pdf.string()) << name;
    else EXPECT_TRUE(ShellSafePath(viewed)) << name << ": " << viewed;
    EXPECT_TRUE(fs::equivalent(viewed, pdf)) << name << ": " << viewed;
    // None of the files the names would create, if a shell ran them, may exist.
    for (const char* made : {"X", "Y", "Z", "out"}) EXPECT_FALSE(fs::exists(scratch.file(made))) << name << ": " << made;
  }
  fs::current_path(oldCwd);
}

// Only the plain Exec line hands the viewer the file's own path; each line passing the code to a
// shell must give a shell-safe link instead.
INSTANTIATE_TEST_SUITE_P(Entries, HostileFolder,
                         ::testing::Values(HostileCase{"PlainExec", "korvash-test-viewer %f", true},
                                           HostileCase{"ShellCommandLine", "sh -c \"korvash-test-viewer %f\"", false},
                                           HostileCase{"ShellWithUrlCode", "sh -c \"exec korvash-test-viewer %U\"", false},
                                           HostileCase{"DoubleQuotesInTheShellString",
                                                       "sh -c \"korvash-test-viewer \\\"%f\\\"\"", false},
                                           HostileCase{"SingleQuotesInTheShellString",
                                                       "sh -c \"korvash-test-viewer '%f'\"", false},
                                           HostileCase{"CodeAfterTheShellString", "sh -c \"korvash-test-viewer \"%f",
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The real desktop -----------------------------------------------------

TEST(XdgDesktop, StartsAProgramDetachedWithItsArguments) {
  test::TempFolder folder;
  const auto marker = folder.file("started by the test");
  XdgDesktopSystem system;
  // The start returns without waiting, so the test polls up to 200 times 25 ms, five seconds, for
  // the marker.
  ASSERT_TRUE(system.startDetached({"touch", marker.string()}));
  // The start does not wait for the program; wait for its effect here.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(fs::exists(marker));
}

TEST(XdgDesktop, ReportsAProgramThatCannotStart) {
  test::TempFolder folder;
  test::writeFile(folder.file("not-a-program"), "plain text");
  XdgDesktopSystem system;
  // A missing program, a file that is not executable and an empty vector all report failure.
  EXPECT_FALSE(system.startDetached({"korvash-no-such-viewer"}));
  EXPECT_FALSE(system.startDetached({folder.file("not-a-program").string()}));
  EXPECT_FALSE(system.startDetached({}));
}

TEST(XdgDesktop, AsksXdgMimeForTheDefaultApplication) {
  test::TempFolder config, data;
  fs::create_directories(data.file("applications"));
  // The config folder's mimeapps.list names the test entry as the PDF default; the XDG variables
  // point the lookup at these temp folders.
  test::writeFile(config.file("mimeapps.list"), "[Default Applications]\napplication/pdf=korvash-test.desktop\n");
  test::writeFile(data.file("applications") / "korvash-test.desktop",
                  "[Desktop Entry]\nType=Application\nName=T\nExec=true %f\nMimeType=application/pdf;\n");
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", config.str());
  env.set("XDG_CONFIG_DIRS", config.str());
  env.set("XDG_DATA_HOME", data.str());
  env.set("XDG_DATA_DIRS", data.str());
  env.set("XDG_CURRENT_DESKTOP", "");
  XdgDesktopSystem system;
  EXPECT_EQ(system.defaultApplication("application/pdf"), "korvash-test.desktop");
  // A type with no default gives an empty string, the same answer FakeDesktop gives.
  EXPECT_EQ(system.defaultApplication("application/vnd.fdf"), "");
}

// ---- The quote launch and its messages ------------------------------------

constexpr const char* kCheckReader = "Please check if Acrobat Reader is installed";

struct LaunchCase {
  const char* name;
  int code;
  const char* message;  // nullptr: nothing shown
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class LaunchMessage : public ::testing::TestWithParam<LaunchCase> {};

// LaunchQuote opens KORVASH.fdf in the services' folder once, then shows one message or none
// depending on the code the open returns.
TEST_P(LaunchMessage, FollowsTheOpenResult) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  services.openResult = GetParam().code;
  LaunchQuote(services);
  EXPECT_EQ(services.openedDocuments, (std::vector<std::string>{folder.str() + "/KORVASH.fdf"}));
  if (GetParam().message == nullptr) {
    EXPECT_TRUE(services.messages.empty());
    return;
  }
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, GetParam().message);
  EXPECT_EQ(services.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(services.messages[0].icon, Icon::None);
  EXPECT_EQ(services.messages[0].title, kProgramTitle);
}

// Codes above 32 show nothing; 2, 3 and 31 ask for a PDF reader; every other code here, 0 and
// exactly 32 among them, shows the code in the contact message.
INSTANTIATE_TEST_SUITE_P(
    Codes, LaunchMessage,
    ::testing::Values(LaunchCase{"Started", kOpenStarted, nullptr}, LaunchCase{"JustAbove32", 33, nullptr},
                      LaunchCase{"FileNotFound", 2, kCheckReader}, LaunchCase{"PathNotFound", 3, kCheckReader},
                      LaunchCase{"NoAssociation", 31, kCheckReader},
                      LaunchCase{"AccessDenied", 5, "ShellExecute returns value 5\r\nPlease contact Tervane Gear"},
                      LaunchCase{"OutOfResources", 0, "ShellExecute returns value 0\r\nPlease contact Tervane Gear"},
                      LaunchCase{"BadFormat", 11, "ShellExecute returns value 11\r\nPlease contact Tervane Gear"},
                      LaunchCase{"LaunchFailed", 27, "ShellExecute returns value 27\r\nPlease contact Tervane Gear"},
                      LaunchCase{"Exactly32", 32, "ShellExecute returns value 32\r\nPlease contact Tervane Gear"}),
    [](const auto& info) { return std::string(info.param.name); });

// The launch through the Linux open-document layer, the desktop faked.
class DesktopServices : public ScriptedServices {
 public:
  DesktopServices(std::string folder, DesktopSystem& system) : ScriptedServices(std::move(folder)), system_(system) {}
  // Calls the base so openedDocuments records the path, then returns the open's real result with
  // the fake desktop, joining LaunchQuote to OpenDocumentOnDesktop.
  int openDocument(const std::string& path) override {
    ScriptedServices::openDocument(path);
    return OpenDocumentOnDesktop(path, system_);
  }

 private:
  DesktopSystem& system_;
};

// The full path from LaunchQuote: the sheet is written and the started code shows no message.
TEST_F(Desktop, LaunchShowsTheFilledSheetWithoutAMessage) {
  quote();
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  DesktopServices services(job.str(), desktop);
  LaunchQuote(services);
  EXPECT_TRUE(services.messages.empty());
  EXPECT_TRUE(fs::is_regular_file(sheet()));
}

// No PDF association gives kOpenNoAssociation, which LaunchQuote turns into the request to check
// for a reader.
TEST_F(Desktop, LaunchWithoutAPdfApplicationAsksForAReader) {
  quote();
  DesktopServices services(job.str(), desktop);
  LaunchQuote(services);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, kCheckReader);
}

// A failed start gives kOpenLaunchFailed, shown as code 27 in the contact message, matching the
// LaunchFailed case above.
TEST_F(Desktop, LaunchWhoseViewerFailsGivesTheCode) {
  quote();
  desktop.associations["application/pdf"] = "korvash-pdf-viewer.desktop";
  desktop.startSucceeds = false;
  DesktopServices services(job.str(), desktop);
  LaunchQuote(services);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "ShellExecute returns value 27\r\nPlease contact Tervane Gear");
}

}  // namespace
}  // namespace korvash
