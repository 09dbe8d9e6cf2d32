#include "core/engine/notes.h"

#include <string>

namespace korvash {
namespace {
constexpr size_t kNotePlaces = 5;
}

void ClearNotes(SelectionState& state) {
  state.Notes.assign(kNotePlaces, std::string{});
  state.NoteCount = 1;
  state.NoteText.clear();
}

void WriteNotes(SelectionState& state, const std::string& sNoteToWrite) {
  if (sNoteToWrite.empty()) return;
  // The list grows past five places: a run that enlarges the tube several
  // times, followed by the quote's cautions, must not lose a note.
  const size_t slot = state.NoteCount > 0 ? static_cast<size_t>(state.NoteCount - 1) : 0;
  if (slot >= state.Notes.size()) state.Notes.resize(slot + 1);
  state.Notes[slot] = std::to_string(slot + 1) + ".  " + sNoteToWrite;
  state.NoteCount = static_cast<int16_t>(slot + 2);
}

void MSInteractionNotes(SelectionState& state) {
  if (state.CritType == 4) {
    WriteNotes(state, "Driveshaft selected by user has a natural frequency interaction with motor speed.");
  } else if (state.CritType == 1) {
    WriteNotes(state, "Driveshaft selected by user has a natural frequency interaction with blade pass frequency (1X).");
  }
}

}  // namespace korvash
