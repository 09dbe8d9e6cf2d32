#pragma once
// One walk of a field tree, for the form data file and the form alike. Both
// come from outside the program (a user may edit or replace them), so the
// walk is bounded by what a real form looks like rather than by the input:
// no recursion (a deep tree cannot exhaust the stack), each object once (a
// kid shared by two parents, or one that leads back to its parent, is seen
// only where it is first reached), and limits on the number of fields, their
// depth and the length of a full name (names built level by level would
// otherwise grow with the square of the depth).

#include <cstddef>
#include <functional>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

namespace korvash {

// The selection sheet has about a hundred fields and widgets and nests two
// levels; these leave room for any real form.
inline constexpr size_t kMaxFieldNodes = 5000;
inline constexpr size_t kMaxFieldDepth = 32;
inline constexpr size_t kMaxFieldNameBytes = 1024;

struct FieldNode {
  QPDFObjectHandle object;  // a dictionary of the tree
  std::string name;         // full name: the parents' /T and its own joined with periods
  QPDFObjectHandle field;   // the field it belongs to: itself when it is named or at the top
};

// Calls visit for every dictionary of the tree under fields (an array),
// parents before kids, kids in order. ownName decodes a /T string. false and
// the reason when the tree exceeds a limit; nothing is visited after that.
bool WalkFieldTree(QPDFObjectHandle fields, const std::function<std::string(QPDFObjectHandle)>& ownName,
                   const std::function<void(FieldNode&)>& visit, std::string& error);

}  // namespace korvash
