#pragma once
// Where the program's files live. Built and run from a build tree, or copied
// whole into a folder of its own, the program keeps everything beside its
// executable. Installed (the executable in <prefix>/bin, the form in
// <prefix>/share/korvash), it writes nothing under the prefix: the desktop
// program works in the user's data folder, holding there a copy of the form
// that the quote file names.
//
// The decisions are pure functions of the facts they are given, so that they
// can be tried for every kind of installation; GatherPlaceFacts reads the facts
// of this process, PrepareProgramFolder makes the folder the desktop program
// works in.

#include <string>

namespace korvash {

// The folder below the data folder (and below <prefix>/share) that belongs to
// the program.
inline constexpr const char* kProgramDataFolderName = "korvash";

// What the decisions look at.
struct PlaceFacts {
  std::string executableFolder;   // absolute, without a trailing separator
  bool formBesideExecutable = false;
  bool executableFolderWritable = false;
  std::string xdgDataHome;        // $XDG_DATA_HOME as set; empty when unset
  std::string home;               // the user's home folder; empty when unknown
};

// The folder that holds the form KORVASH.pdf as built or installed: the
// executable's folder when the form lies beside it (a build tree, a portable
// copy), otherwise <executable's folder>/../share/korvash.
std::string FormSourceFolder(const PlaceFacts& facts);

// The user's data folder for the program: $XDG_DATA_HOME/korvash when that is
// an absolute path (a relative one is ignored, as the XDG base directory rules
// ask), otherwise <home>/.local/share/korvash; empty when neither is known.
std::string UserDataFolder(const PlaceFacts& facts);

// The desktop program's program folder, where the quote file, the user data
// file, the decimal-marker probe and the batch files live: the executable's
// folder when the form lies beside it and the folder is writable, so a build
// tree or a portable copy works as it always has; otherwise the user's data
// folder (empty when there is none).
std::string DesktopProgramFolder(const PlaceFacts& facts);

// The facts of this process for an executable in the given folder: the form
// beside it, whether this user may write there, $XDG_DATA_HOME, and $HOME (or
// the password database's home folder when $HOME is unset or empty).
PlaceFacts GatherPlaceFacts(const std::string& executableFolder);

// The folder of the running executable (/proc/self/exe); "." when it cannot be
// read.
std::string RunningExecutableFolder();

// Creates folder and every missing folder above it, each with mode 0700: the
// program's folders hold customer names and phone numbers (the quote
// register, the last quote, the user data file), readable by the user alone.
// Folders already there keep their mode. Every front end creates the program
// folder through this. false, with the reason, when a folder cannot be made or
// a file stands in the way.
bool MakePrivateFolders(const std::string& folder, std::string& reason);

// A path the user gave, resolved once: made absolute, every link of theirs
// followed (also a link to a file not made yet) and folded. A register named
// on the command line is that file from then on, and an output is compared
// with it so.
std::string ResolveUserPath(const std::string& given);

// Makes the program folder ready: creates it (and its parents, through
// MakePrivateFolders) when it is missing and, unless it is the form source itself, puts the form there: a
// copy is written when there is none or when its bytes differ from the form
// source's, so an upgraded installation brings its new form. False, with the
// reason in problem, when the folder cannot be made or the form not copied.
bool PrepareProgramFolder(const std::string& programFolder, const std::string& formSource, std::string& problem);

// Puts a copy of the form from the form source into folder when the folder
// has none or a copy whose bytes differ. False with the reason in problem.
bool RefreshFormCopy(const std::string& formSource, const std::string& folder, std::string& problem);

}  // namespace korvash
