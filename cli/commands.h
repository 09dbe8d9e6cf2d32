#pragma once
// The commands of the headless front end and their exit codes.

#include <string>
#include <vector>

#include "core/job/session.h"

namespace korvash::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailure = 1;  // also: a run that could not start or write its quote
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLimit = 3;        // the run ended at "Tube Limit" or "Power Limit"
inline constexpr int kExitNoRecord = 4;     // the quote register holds no such record

// Runs every case of the case file and writes one designation line per case.
int RunBatchCommand(const std::string& inputPath, const std::string& outputPath);

// Opens a session file, runs "Select Driveshaft" and writes the quote into the
// output folder, with the form and the filled selection sheet beside it.
int RunQuoteCommand(const std::string& jobPath, const std::string& outputFolder);

// The speed analysis of a session file's selection: JOB.dsd [--json]
// [--svg OUT.svg] [--supply 50|60] [--min-speed PCT]. Writes no quote.
int RunAnalysisCommand(const std::vector<std::string>& args);

// In korvash-sheet.so (cli/modules.h): fills the form the form data file names (by the bare name of its /F, from
// the data file's folder, else the program's own form) and writes the filled
// sheet to outputPath, by default "KORVASH Selection Sheet.pdf" beside the
// data file (outputPath empty).
int RunSheetCommand(const std::string& fdfPath, const std::string& outputPath);

// `quote`'s options for the quote register, --no-register and --register
// FILE, taken out of args for the quote of this run (false when --register
// lacks its file).
bool TakeQuoteRegisterOptions(std::vector<std::string>& args);
// In korvash-register.so (cli/modules.h): `register
// list|show|sheet|session|export|delete|backup|restore`.
int RunRegisterCommand(const std::vector<std::string>& args);

// "korvash-cli: <text>" on standard error, the text escaped (one line).
void Complain(const std::string& text);

// True, after telling the user, when the output is the same file as one of
// the inputs (links followed): writing it would destroy what the command
// reads. Checked before anything is read.
bool OutputIsAnInput(const std::string& output, const std::vector<std::string>& inputs);

// True, after telling the user, when output would write over the quote
// register at registerPath, or over a file SQLite keeps beside it (its log,
// its shared memory, its rollback journal: by name, whether it is there or
// not), links of either followed. Checked before anything is written.
bool OutputIsTheRegister(const std::string& output, const std::string& registerPath);

// The same for the selection sheet form: the one the program fills from
// (formSource) and the copy in its program folder that quotes name.
bool OutputIsTheForm(const std::string& output, const std::vector<std::string>& forms);

// The folder holding korvash-cli: the batch command's program folder.
std::string ExecutableFolder();

}  // namespace korvash::cli
