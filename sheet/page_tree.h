#pragma once
// A bound on the page tree of a form that comes from outside the program.
// qpdf walks the /Pages tree by recursion wherever it needs the page list
// (the form helper, the writer, adding a page), and walks a node shared by two
// parents once for every parent: a tree thousands of levels deep exhausts the
// stack, and a few dozen levels of shared nodes never end. The tree is
// therefore walked here first, without recursion and each node once, and a
// form whose tree is beyond any real form is refused before qpdf walks it.

#include <cstddef>
#include <string>

class QPDF;

namespace korvash {

// The selection sheet has two pages under one node; these leave room for any
// real form.
inline constexpr size_t kMaxPageTreeDepth = 64;
inline constexpr size_t kMaxPages = 1000;
inline constexpr size_t kMaxPageTreeNodes = 1000;  // the nodes above the pages

// false and the reason when the document's page tree is deeper than
// kMaxPageTreeDepth levels, holds more than kMaxPages pages or
// kMaxPageTreeNodes nodes, or reaches one node twice.
bool CheckPageTree(QPDF& pdf, std::string& error);

}  // namespace korvash
