// The mod authors' reference (docs/interface.md) against the program: every
// registered script function and every element the loader knows has its
// entry, and the reference documents no function that is not there.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/FUtils.h"
#include "interface/FInterfaceUtils.h"
#include "interface/FXMLLoader.h"
#include "scripting/FLuaFunctions.h"
#include "scripting/ScriptFixture.h"

namespace {

std::string Reference() {
  std::ifstream in(std::string(ZABU_SOURCE_DIR) + "/docs/interface.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Function headings: "#### `Name(args)`", or two names in one heading.
std::set<std::string> DocumentedFunctions(const std::string& doc) {
  static const std::regex heading(R"(^#### (.*)$)");
  static const std::regex name(R"(`([A-Za-z_][A-Za-z0-9_]*)\()");
  std::set<std::string> names;
  std::istringstream lines(doc);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_match(line, m, heading)) {
      const std::string h = m[1];
      for (std::sregex_iterator i(h.begin(), h.end(), name), end; i != end; ++i) names.insert((*i)[1]);
    }
  return names;
}

TEST(InterfaceReference, EveryScriptFunctionHasAnEntryAndNoEntryIsStale) {
  const std::string doc = Reference();
  ASSERT_FALSE(doc.empty()) << "docs/interface.md not found";
  const std::set<std::string> documented = DocumentedFunctions(doc);
  std::set<std::string> registered;
  for (const TLuaFunction& f : LuaFunctions) registered.insert(f.Name);
  for (const std::string& f : registered) EXPECT_TRUE(documented.count(f)) << f << " is not documented";
  for (const std::string& f : documented) EXPECT_TRUE(registered.count(f)) << f << " is documented but not registered";
}

TEST(InterfaceReference, EveryElementHasAnEntry) {
  const std::string doc = Reference();
  const std::vector<std::string_view> elements = ElementNames();
  ASSERT_GE(elements.size(), 15u);
  for (const std::string_view e : elements)
    EXPECT_NE(doc.find("`<" + std::string(e) + ">`"), std::string::npos) << "<" << e << "> is not documented";
  // And the other names a mod author writes: anchors, $parent, the handler globals.
  for (const char* word : {"`<Anchor>`", "`$parent`", "`this`", "`arg1`", "`event`", "`AddLine(text, level)`"})
    EXPECT_NE(doc.find(word), std::string::npos) << word;
}

// The first code block of that language after the heading.
std::string CodeBlock(const std::string& doc, const std::string& heading, const std::string& language) {
  const size_t at = doc.find(heading);
  if (at == std::string::npos) return {};
  const std::string fence = "```" + language + "\n";
  const size_t start = doc.find(fence, at);
  if (start == std::string::npos) return {};
  const size_t end = doc.find("```", start + fence.size());
  return doc.substr(start + fence.size(), end - start - fence.size());
}

// The worked example, run as the reference gives it: it loads without an
// error and does what the text says.
TEST_F(ScriptTest, TheReferencesWorkedExampleRuns) {
  const std::string doc = Reference();
  const std::string xml = CodeBlock(doc, "## A worked example", "xml");
  const std::string lua = CodeBlock(doc, "## A worked example", "lua");
  ASSERT_FALSE(xml.empty() || lua.empty());
  WriteFileBytes(InterfaceRootFile, xml);
  WriteFileBytes("Interface/Picked.lua", lua);
  TFakeGame::Units = {{7, "Zergling", 35, 0, 40, 0, 1, 5, 0, {}}};
  LoadInterface();
  for (const std::string& line : NewLogMessages()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
  ASSERT_TRUE(FindFrame("PickedWatch"));
  const auto pass = [] {
    TInterfaceDrawList list;
    PrepareInterfaceFrame(0, list);
  };
  pass();
  EXPECT_TRUE(FrameTable[*FindFrame("Picked")]->hidden);  // nothing selected
  TFakeGame::Selection = {7};
  DeliverEvent(1);
  pass();
  EXPECT_FALSE(FrameTable[*FindFrame("Picked")]->hidden);
  EXPECT_EQ(FontStringTable[*FindFontString("PickedName")]->text, "Zergling  HP 35 / 40");
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"console: 1 selected"});
}

}  // namespace
