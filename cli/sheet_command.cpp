#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/whole_file.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"

namespace korvash::cli {
namespace {

namespace fs = std::filesystem;

// The forms the filler may read for a data file: the one its /F names in the
// data file's folder (by the bare name), and the program's own. Nothing when
// the data file cannot be read; the filler then says why.
std::vector<std::string> formsOf(const std::string& fdfPath, const std::string& programForm) {
  std::vector<std::string> forms{programForm};
  FdfDocument data;
  std::string ignored;
  if (!ReadFdfFile(fdfPath, data, ignored, PathKind::UserChosen)) return forms;
  const size_t separator = data.form.find_last_of("/\\:");
  const std::string name = separator == std::string::npos ? data.form : data.form.substr(separator + 1);
  if (!name.empty() && name != "." && name != "..") {
    forms.push_back((fs::path(fdfPath).parent_path() / name).string());
  }
  return forms;
}

}  // namespace

int RunSheetCommand(const std::string& fdfPath, const std::string& outputPath) {
  const fs::path fdf(fdfPath);
  const fs::path sheet =
      outputPath.empty() ? (fdf.has_parent_path() ? fdf.parent_path() : fs::path(".")) / kFilledSheetName
                         : fs::path(outputPath);
  // The form the data file names, from its own folder; the program's own
  // form when that folder has none (a data file of an older installation):
  // beside korvash-cli in a build tree, under the share folder when installed.
  const std::string programForm =
      (fs::path(FormSourceFolder(GatherPlaceFacts(ExecutableFolder()))) / kFormFileName).string();
  // A sheet written over the data file or over a form would destroy it.
  if (OutputIsAnInput(sheet.string(), {fdfPath})) return kExitUsage;
  if (OutputIsAnInput(sheet.string(), formsOf(fdfPath, programForm))) return kExitUsage;

  std::string problem;
  std::vector<std::string> unknownFields;
  // The data file and OUT.pdf are the user's paths (a link of theirs is
  // followed); the default sheet name is the program's own (a link there is
  // replaced).
  const PathKind sheetKind = outputPath.empty() ? PathKind::ProgramName : PathKind::UserChosen;
  std::string notice;
  const FillStatus status = FillSheet(fdfPath, sheet.string(), problem, &unknownFields, PathKind::UserChosen,
                                      sheetKind, programForm, {}, &notice);
  if (!notice.empty()) Complain(notice);
  // A value the form has no field for would be missing from the sheet: no
  // sheet is written then.
  for (const auto& name : unknownFields) {
    Complain("the form has no field " + QuoteLine(name) + " for a value of " + ShowPath(fdfPath));
  }
  if (status != FillStatus::Filled) {
    // The filler's reason names the file it could not read or write; one
    // that names none is told with the sheet's name.
    Complain(status == FillStatus::WriteFailed || problem.rfind("cannot ", 0) == 0
                 ? problem
                 : "cannot write " + ShowPath(sheet.string()) + ": " + problem);
    return kExitFileFailure;
  }
  return kExitOk;
}

}  // namespace korvash::cli
