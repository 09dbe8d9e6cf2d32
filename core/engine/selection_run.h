#pragma once
// The selection run: turns the job in Session into one driveshaft model, with
// its notes, hub flags, components, totals and service factor, and hands a
// quotable result to the quote step.

#include <string>

#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

// The "Select Driveshaft" click: clears SkipOutput, then runs the selection when
// both done flags are set and the values behind them allow a run; otherwise it
// reports what is missing and runs nothing.
void SelectDriveshaft(Session& session, SelectionState& state, Services& services, const std::string& poText,
                      const std::string& phoneText);

// Tells the user which side of the job data is missing, decided on the two done
// flags. Changes nothing.
void ReportIncompleteData(const Session& session, Services& services);

// True when the values a run divides by or scales with are usable: motor speed,
// motor power, shaft-end distance, fan speed and ratio all finite and above 0.
bool RunInputsUsable(const Session& session);

// The run itself. poText and phoneText are the texts of the main window's PO
// and phone boxes, from which the hidden-mode codes are read (the headless
// front end passes the restored CustPO and PhoneNo). Returns at once, touching
// nothing, when RunInputsUsable is false.
void RunSelection(Session& session, SelectionState& state, Services& services, const std::string& poText,
                  const std::string& phoneText);

}  // namespace korvash
