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
  if (FillSheet(fdfPath, sheet.string(), problem, &unknownFields, PathKind::UserChosen, sheetKind, programForm) !=
      FillStatus::Filled) {
    Complain("cannot write " + sheet.string() + ": " + problem);
    return kExitFileFailure;
  }
  // A value the form has no field for would be missing from the sheet.
  for (const auto& name : unknownFields) Complain("the form has no field " + name + " for a value of " + fdfPath);
  return unknownFields.empty() ? kExitOk : kExitFileFailure;
}

}  // namespace korvash::cli
