#pragma once
// The numbered notes of the current selection ("1.  text"), printed on the
// quote. Five places are always present; later notes are appended in order so
// that a long run never loses one.

#include <string>

#include "core/job/session.h"

namespace korvash {

// Empties the five places, drops any further notes, restarts the numbering at 1
// and clears NoteText.
void ClearNotes(SelectionState& state);

// Stores a non-empty text as the next numbered note; an empty text changes
// nothing.
void WriteNotes(SelectionState& state, const std::string& sNoteToWrite);

// The note for a user-chosen model whose check found an interaction (CritType 4
// or 1); nothing for any other CritType.
void MSInteractionNotes(SelectionState& state);

}  // namespace korvash
