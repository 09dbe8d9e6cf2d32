/*
 * Exercises the numbered note list. ClearNotes restores five empty places and a count of 1, and
 * WriteNotes prefixes each text with its number and a period and advances the count.
 * MSInteractionNotes writes one note chosen by CritType.
 */
#include "core/engine/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvash {
namespace {

// After seven writes the list has grown to seven entries. NoteCount ends at 8 because it always
// holds the next number to use, starting from 1.
TEST(Notes, NumberedInOrderAndNeverLostPastTheFifth) {
  SelectionState state;
  ClearNotes(state);
  for (const char* text : {"a", "b", "c", "d", "e", "f", "g"}) WriteNotes(state, text);
  EXPECT_EQ(state.Notes,
            (std::vector<std::string>{"1.  a", "2.  b", "3.  c", "4.  d", "5.  e", "6.  f", "7.  g"}));
  EXPECT_EQ(state.NoteCount, 8);
}

TEST(Notes, EmptyTextChangesNothing) {
  SelectionState state;
  ClearNotes(state);
  WriteNotes(state, "first");
  // Empty text is expected to neither fill a place nor advance the count.
  WriteNotes(state, "");
  EXPECT_EQ(state.NoteCount, 2);
  EXPECT_EQ(state.Notes, (std::vector<std::string>{"1.  first", "", "", "", ""}));
}

TEST(Notes, ClearingRestoresFiveEmptyPlaces) {
  SelectionState state;
  // No ClearNotes runs first here, so the list grows past five; clearing must then shrink it back
  // to exactly five.
  for (int i = 0; i < 7; ++i) WriteNotes(state, "x");
  state.NoteText = "scratch";
  ClearNotes(state);
  EXPECT_EQ(state.Notes, std::vector<std::string>(5));
  EXPECT_EQ(state.NoteCount, 1);
  EXPECT_EQ(state.NoteText, "");
  WriteNotes(state, "again");
  EXPECT_EQ(state.Notes[0], "1.  again");
}

TEST(Notes, InteractionNoteOfAUserChosenModel) {
  struct Case {
    int16_t critType;
    const char* note;
  };
  // CritType 4 gives the motor-speed note, 1 gives the 1X blade pass note, and 0 gives no note.
  const Case cases[] = {
      {4, "1.  Driveshaft selected by user has a natural frequency interaction with motor speed."},
      {1, "1.  Driveshaft selected by user has a natural frequency interaction with blade pass frequency (1X)."},
      {0, ""},
  };
  for (const auto& c : cases) {
    SelectionState state;
    state.CritType = c.critType;
    MSInteractionNotes(state);
    EXPECT_EQ(state.Notes[0], c.note) << c.critType;
  }
}

}  // namespace
}  // namespace korvash
