#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/whole_file.h"
#include "sheet/sheet_filler.h"

namespace korvash::cli {

int RunSheetCommand(const std::string& fdfPath, const std::string& outputPath) {
  namespace fs = std::filesystem;
  const fs::path fdf(fdfPath);
  const fs::path sheet =
      outputPath.empty() ? (fdf.has_parent_path() ? fdf.parent_path() : fs::path(".")) / kFilledSheetName
                         : fs::path(outputPath);
  // The form the data file names, from its own folder; the program's own
  // form when that folder has none (a data file of an older installation):
  // beside korvash-cli in a build tree, under the share folder when installed.
  const std::string programForm =
      (fs::path(FormSourceFolder(GatherPlaceFacts(ExecutableFolder()))) / kFormFileName).string();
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
  for (const auto& name : unknownFields) Complain("the form has no field " + name + " for a value of " + fdfPath);
  if (status != FillStatus::Filled) {
    // A write failure names the sheet already.
    Complain(status == FillStatus::WriteFailed ? problem : "cannot write " + sheet.string() + ": " + problem);
    return kExitFileFailure;
  }
  return kExitOk;
}

}  // namespace korvash::cli
