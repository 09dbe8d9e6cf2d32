#include "sheet/field_tree.h"

#include <set>
#include <utility>
#include <vector>

namespace korvash {

bool WalkFieldTree(QPDFObjectHandle fields, const std::function<std::string(QPDFObjectHandle)>& ownName,
                   const std::function<void(FieldNode&)>& visit, std::string& error) {
  if (!fields.isArray()) return true;
  struct Pending {
    QPDFObjectHandle object;
    size_t depth;
    size_t parent;  // index into done; npos at the top
  };
  constexpr size_t kTop = static_cast<size_t>(-1);
  // The nodes visited so far: their names and fields, which their kids take
  // over. At most kMaxFieldNodes (one per array entry), each name at most
  // kMaxFieldNameBytes.
  std::vector<FieldNode> done;
  std::set<QPDFObjGen> seen;
  std::vector<Pending> stack;
  // Every field stands in an array, so more entries than fields is no real
  // form either; counting them stops a huge /Kids array (or one shared by
  // many fields) before it is taken in.
  size_t entries = 0;
  auto pushKids = [&](QPDFObjectHandle list, size_t depth, size_t parent) {
    const int count = list.getArrayNItems();
    entries += static_cast<size_t>(count);
    if (entries > kMaxFieldNodes) return false;
    for (int i = count - 1; i >= 0; --i) stack.push_back({list.getArrayItem(i), depth, parent});
    return true;
  };
  const std::string tooMany = "more than " + std::to_string(kMaxFieldNodes) + " fields";
  if (!pushKids(fields, 0, kTop)) {
    error = tooMany;
    return false;
  }
  while (!stack.empty()) {
    Pending next = std::move(stack.back());
    stack.pop_back();
    if (!next.object.isDictionary()) continue;
    if (next.object.isIndirect() && !seen.insert(next.object.getObjGen()).second) continue;
    if (next.depth >= kMaxFieldDepth) {
      error = "fields nested more than " + std::to_string(kMaxFieldDepth) + " levels deep";
      return false;
    }
    FieldNode node;
    node.object = next.object;
    const bool named = next.object.getKey("/T").isString();
    const FieldNode* parent = next.parent == kTop ? nullptr : &done[next.parent];
    if (named) {
      const std::string own = ownName(next.object.getKey("/T"));
      const size_t length = parent && !parent->name.empty() ? parent->name.size() + 1 + own.size() : own.size();
      if (length > kMaxFieldNameBytes) {
        error = "a field name longer than " + std::to_string(kMaxFieldNameBytes) + " bytes";
        return false;
      }
      node.name = parent && !parent->name.empty() ? parent->name + "." + own : own;
    } else if (parent) {
      node.name = parent->name;
    }
    node.field = named || !parent ? next.object : parent->field;
    visit(node);
    done.push_back(std::move(node));
    auto kids = next.object.getKey("/Kids");
    if (kids.isArray() && !pushKids(kids, next.depth + 1, done.size() - 1)) {
      error = tooMany;
      return false;
    }
  }
  return true;
}

}  // namespace korvash
