// The form data file comes from outside the program: a user may edit it,
// another copy of the program may be rewriting it, anyone may plant one. The
// reader must refuse what no real form data file looks like, quickly and
// with a reason, and read a real one however it is cut.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/files/whole_file.h"
#include "sheet/fdf_reader.h"
#include "sheet/field_tree.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

// A form data file whose field tree is made of indirect objects 2..n+1, as
// bodies gives them (each without "N 0 obj"); object 1 holds the tree's top.
std::string FdfOfObjects(const std::string& topFields, const std::vector<std::string>& bodies) {
  std::string fdf = "%FDF-1.2\n1 0 obj\n<</FDF <</Fields " + topFields + " /F (KORVASH.pdf)>>>>\nendobj\n";
  for (size_t i = 0; i < bodies.size(); ++i)
    fdf += std::to_string(i + 2) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  return fdf + "trailer\n<</Root 1 0 R>>\n%%EOF\n";
}

std::string Ref(size_t object) { return std::to_string(object) + " 0 R"; }

// A chain of levels objects, each the only kid of the one before; the last
// holds a value. own gives each level's /T.
std::string Chain(size_t levels, const std::string& own) {
  std::vector<std::string> bodies;
  for (size_t i = 0; i < levels; ++i) {
    const size_t object = i + 2;
    bodies.push_back(i + 1 < levels ? "<</T (" + own + ")/V (x)/Kids [" + Ref(object + 1) + "]>>"
                                    : "<</T (" + own + ")/V (leaf)>>");
  }
  return FdfOfObjects("[2 0 R]", bodies);
}

std::string Flat(size_t count) {
  std::string fields = "[";
  for (size_t i = 0; i < count; ++i) fields += "<</T (f" + std::to_string(i) + ")/V (v)>>\n";
  return FdfOfObjects(fields + "]", {});
}

// levels objects, each with two references to the next: every path through
// them is 2^levels long.
std::string SharedKids(size_t levels) {
  std::vector<std::string> bodies;
  for (size_t i = 0; i < levels; ++i) {
    const size_t object = i + 2;
    bodies.push_back(i + 1 < levels ? "<</Kids [" + Ref(object + 1) + " " + Ref(object + 1) + "]>>"
                                    : "<</T (Shared)/V (once)>>");
  }
  return FdfOfObjects("[2 0 R]", bodies);
}

struct TreeCase {
  const char* name;
  std::string fdf;
  const char* refusal;                               // part of the reason; nullptr: read
  std::vector<std::pair<std::string, std::string>> fields;  // when read
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class FdfTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FdfTree, IsReadOnceOrRefusedWithAReason) {
  FdfDocument doc;
  std::string error;
  const bool read = ReadFdfBytes(GetParam().fdf, "KORVASH.fdf", doc, error);
  if (GetParam().refusal) {
    EXPECT_FALSE(read);
    EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
    EXPECT_TRUE(doc.fields.empty());
    return;
  }
  ASSERT_TRUE(read) << error;
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& f : doc.fields) fields.emplace_back(f.name, f.value);
  EXPECT_EQ(fields, GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FdfTree,
    ::testing::Values(
        // Recursion on the depth overflowed the stack.
        TreeCase{"TwentyThousandLevels", Chain(20000, "a"), "nested more than 32 levels", {}},
        // A name built level by level grows with the square of the depth.
        TreeCase{"NameRepeatedOnEveryLevel", Chain(30, std::string(100, 'n')), "name longer than 1024 bytes", {}},
        TreeCase{"TooManyFields", Flat(kMaxFieldNodes + 1), "more than 5000 fields", {}},
        TreeCase{"OneHugeKidsArray",
                 FdfOfObjects("[2 0 R]", {"<</T (a)/Kids [" + [] {
                                            std::string refs;
                                            for (int i = 0; i < 6000; ++i) refs += "3 0 R ";
                                            return refs;
                                          }() + "]>>",
                                          "<</T (b)/V (c)>>"}),
                 "more than 5000 fields",
                 {}},
        // Limits that a real form keeps to are not refused.
        TreeCase{"ThirtyTwoLevels", Chain(32, "a"), nullptr, [] {
                   std::vector<std::pair<std::string, std::string>> fields;
                   std::string name;
                   for (int i = 0; i < 32; ++i) {
                     name += name.empty() ? "a" : ".a";
                     fields.emplace_back(name, i + 1 < 32 ? "x" : "leaf");
                   }
                   return fields;
                 }()},
        TreeCase{"FiveThousandFields", Flat(kMaxFieldNodes), nullptr, [] {
                   std::vector<std::pair<std::string, std::string>> fields;
                   for (size_t i = 0; i < kMaxFieldNodes; ++i) fields.emplace_back("f" + std::to_string(i), "v");
                   return fields;
                 }()},
        // A kid reached a second time is passed over: each object counts once.
        TreeCase{"KidsSharedOnEveryLevel", SharedKids(31), nullptr, {{"Shared", "once"}}},
        TreeCase{"KidsLoopingBackToTheirParent",
                 FdfOfObjects("[2 0 R]", {"<</T (Top)/Kids [3 0 R 2 0 R]>>", "<</T (Kid)/V (y)/Kids [2 0 R 3 0 R]>>"}),
                 nullptr,
                 {{"Top.Kid", "y"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a real quote file, as a reader sees a file another program
// is still writing or has cut: either the whole file's fields or a refusal
// with a reason, never a part of them, never a hang.
TEST(FdfPrefixes, GiveTheWholeQuoteOrAReason) {
  for (const char* fixture : {"quote_inch.fdf", "quote_metric_unicode.fdf"}) {
    const std::string whole = test::readFile(test::SheetFixture(fixture));
    ASSERT_FALSE(whole.empty());
    FdfDocument full;
    std::string error;
    ASSERT_TRUE(ReadFdfBytes(whole, fixture, full, error)) << error;
    size_t read = 0;
    for (size_t length = 0; length < whole.size(); ++length) {
      FdfDocument doc;
      if (ReadFdfBytes(whole.substr(0, length), fixture, doc, error)) {
        ++read;
        ASSERT_EQ(doc.fields.size(), full.fields.size()) << fixture << " cut at " << length;
        for (size_t i = 0; i < doc.fields.size(); ++i) {
          EXPECT_EQ(doc.fields[i].name, full.fields[i].name) << fixture << " cut at " << length;
          EXPECT_EQ(doc.fields[i].value, full.fields[i].value) << fixture << " cut at " << length;
        }
        EXPECT_EQ(doc.form, full.form);
      } else {
        EXPECT_FALSE(error.empty()) << fixture << " cut at " << length;
        EXPECT_TRUE(doc.fields.empty());
      }
    }
    // Only a cut in the last lines (the end-of-file mark) still reads whole.
    EXPECT_LT(read, 40u) << fixture;
  }
}

// What is not a regular file of a sensible size is refused before anything
// is parsed: a FIFO would block the reader for good, a device would be read
// without end.
class FdfFile : public ::testing::Test {
 protected:
  std::string path() const { return folder.file("KORVASH.fdf").string(); }
  test::TempFolder folder;
  FdfDocument doc;
  std::string error;
};

TEST_F(FdfFile, FifoIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
  EXPECT_FALSE(ReadFdfFile(path(), doc, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(FdfFile, DeviceIsRefusedEvenAtAPathTheUserNamed) {
  EXPECT_FALSE(ReadFdfFile("/dev/zero", doc, error, PathKind::UserChosen));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(FdfFile, LinkAtTheProgramsNameIsRefused) {
  fs::create_symlink(test::SheetFixture("quote_inch.fdf"), path());
  EXPECT_FALSE(ReadFdfFile(path(), doc, error));
  EXPECT_NE(error.find("link"), std::string::npos) << error;
  // The same file named by the user is read through the link.
  EXPECT_TRUE(ReadFdfFile(path(), doc, error, PathKind::UserChosen)) << error;
}

TEST_F(FdfFile, OverOneMegabyteIsRefused) {
  const std::string quote = test::readFile(test::SheetFixture("quote_inch.fdf"));
  // A valid quote, then a comment that takes it one byte past the limit.
  std::string padded = quote + "%" + std::string(kSessionFileLimit - quote.size() - 2, 'x') + "\n";
  test::writeFile(path(), padded);
  ASSERT_TRUE(ReadFdfFile(path(), doc, error)) << error;  // exactly the limit is read
  test::writeFile(path(), padded + "\n");
  EXPECT_FALSE(ReadFdfFile(path(), doc, error));
  EXPECT_NE(error.find(LimitText(kSessionFileLimit)), std::string::npos) << error;
  EXPECT_TRUE(doc.fields.empty());
}

}  // namespace
}  // namespace korvash
