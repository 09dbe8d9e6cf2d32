#include "sheet/page_tree.h"

#include <exception>
#include <set>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace korvash {

bool CheckPageTree(QPDF& pdf, std::string& error) {
  try {
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    // No page tree at all is for qpdf to report: nothing here can recurse.
    if (!root.isDictionary()) return true;
    // A node is whatever qpdf takes for one: a kid that has /Kids. Every
    // other kid is a page.
    std::vector<std::pair<QPDFObjectHandle, size_t>> stack{{root, 1}};
    std::set<QPDFObjGen> seen;
    size_t nodes = 0;
    size_t pages = 0;
    while (!stack.empty()) {
      auto [node, depth] = std::move(stack.back());
      stack.pop_back();
      if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
        error = "the page tree reaches one of its nodes twice";
        return false;
      }
      if (depth > kMaxPageTreeDepth) {
        error = "pages nested more than " + std::to_string(kMaxPageTreeDepth) + " levels deep";
        return false;
      }
      QPDFObjectHandle kids = node.getKey("/Kids");
      if (!kids.isArray()) continue;
      const int count = kids.getArrayNItems();
      for (int i = count - 1; i >= 0; --i) {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        if (kid.isDictionary() && kid.hasKey("/Kids")) {
          // Counted as they are found: a huge /Kids array stops here, before
          // it fills the stack.
          if (++nodes > kMaxPageTreeNodes) {
            error = "a page tree of more than " + std::to_string(kMaxPageTreeNodes) + " nodes";
            return false;
          }
          stack.emplace_back(kid, depth + 1);
        } else if (++pages > kMaxPages) {
          error = "more than " + std::to_string(kMaxPages) + " pages";
          return false;
        }
      }
    }
    return true;
  } catch (const std::exception& e) {
    error = std::string("the page tree cannot be read: ") + e.what();
    return false;
  }
}

}  // namespace korvash
