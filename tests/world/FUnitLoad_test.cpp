/*
 * Writes small ability and unit files under Data/, runs the loaders on them and checks the shared
 * tables they fill, Abilities and UnitTypes. Abilities have to be loaded before unit types,
 * because a unit's spell names are looked up in Abilities and kept as pointers to its entries.
 * Later tests cover what ends a load with an exception, the file digests and the comparison of
 * units.xml with units2.xml. The last ones run SetUpWorld as a whole, first on the game's own data
 * and then with no data files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

#include "WorldFixture.h"
#include "base/FConsole.h"
#include "world/FMD5.h"

namespace {

// The duration is passed as text and written as it stands, so a test can give an empty, wordy,
// padded or fractional number. With withEffect false the whole effect element is left out, which
// is a different failure from a number that cannot be read.
std::string AbilityXml(const std::string& name, const std::string& extra = "", const std::string& duration = "10",
                       bool withEffect = true) {
  std::string s = "<ability><name>" + name +
                  "</name><id>1</id><target>Friendly</target><range>5</range>"
                  "<duration>" +
                  duration + "</duration><cost>10</cost>" + extra;
  if (withEffect)
    s += "<effect><hp>1</hp><attack>2</attack><defense>3</defense><damage>4</damage><speed>5</speed></effect>";
  return s + "</ability>";
}

// A complete "unite" entry; fields can be replaced or removed through `over`.
std::string UnitXml(const std::string& name, const std::map<std::string, std::string>& over = {},
                    const std::string& extra = "") {
  // The map sorts its keys, so the elements are written in alphabetical order (atk_speed,
  // buildingtime, damage and so on) after the name, not in the order listed here.
  std::map<std::string, std::string> f = {
      {"id", "3"},      {"model", "zergling.mdx"}, {"modelscale", "6"},     {"type", "Infantry"},
      {"size", "1"},    {"damage", "10"},          {"speed", "5"},          {"hp", "100"},
      {"mp", "50"},     {"hpregen", "1"},          {"mpregen", "2"},        {"atk_speed", "1"},
      {"defense", "1"}, {"repairer", "true"},      {"isbuilding", "false"}, {"buildingtime", "0"}};
  for (auto& [k, v] : over) f[k] = v;
  std::string s = "<unite><name>" + name + "</name>";
  for (auto& [k, v] : f)
    if (v != "<none>") s += "<" + k + ">" + v + "</" + k + ">";
  return s + extra + "</unite>";
}

class LoaderTest : public WorldTest {
 protected:
  void WriteAbilities(const std::string& body) {
    WriteFileBytes("Data/abilities.xml", "<abilities>" + body + "</abilities>");
  }
  void WriteUnits(const std::string& body) { WriteFileBytes("Data/units.xml", "<unites>" + body + "</unites>"); }
  // Copies the names in table order, so one comparison checks which entries were kept, their order
  // and their number.
  static std::vector<std::string> AbilityNames() {
    std::vector<std::string> n;
    for (auto& a : Abilities) n.push_back(a->name);
    return n;
  }
  static std::vector<std::string> TypeNames() {
    std::vector<std::string> n;
    for (auto& t : UnitTypes) n.push_back(t.name);
    return n;
  }
};

TEST_F(LoaderTest, AbilitiesReadEveryField) {
  WriteAbilities(AbilityXml("Speed", "", "0"));
  LoadAbilities();
  ASSERT_EQ(Abilities.size(), 1u);
  const TAbility& a = *Abilities[0];
  EXPECT_EQ(a.name, "Speed");
  EXPECT_EQ(a.target, "Friendly");
  EXPECT_EQ(std::tie(a.id, a.range, a.duration, a.cost), std::make_tuple(1, 5, 0, 10));
  EXPECT_EQ(std::tie(a.hp, a.attack, a.defense, a.damage, a.speed), std::make_tuple(1, 2, 3, 4, 5));
}

// An entry that fails gives up its index to the next one: with B failing, C is read into index 1
// and the table is A, C. Only when nothing follows does B's partial entry remain visible.
TEST_F(LoaderTest, AbilityEntriesThatFailAreDropped) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"empty number", AbilityXml("A") + AbilityXml("B", "", "") + AbilityXml("C"), {"A", "C"}},
      {"text number", AbilityXml("A") + AbilityXml("B", "", "ten") + AbilityXml("C"), {"A", "C"}},
      {"missing effect", AbilityXml("A") + AbilityXml("B", "", "1", false) + AbilityXml("C"), {"A", "C"}},
      // The last entry dropped: its partly read fields stay as the last entry.
      {"last dropped", AbilityXml("A") + AbilityXml("B", "", "x"), {"A", "B"}},
      {"signs and fractions", AbilityXml("A", "", " -2 ") + AbilityXml("B", "", "2.5"), {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAbilities(c.body);
    // Each load has to start the table over, since the expected names hold nothing from the case
    // before.
    LoadAbilities();
    EXPECT_EQ(AbilityNames(), c.names);
  }
  // The partial entry: fields before the failure read, the rest 0.
  WriteAbilities(AbilityXml("A") + AbilityXml("B", "", "x"));
  LoadAbilities();
  EXPECT_EQ(Abilities[1]->target, "Friendly");
  EXPECT_EQ(Abilities[1]->range, 5);
  // The XML gives a cost of 10 and a speed of 5, so the zeros show that reading stopped at the bad
  // duration, which comes after the target and range.
  EXPECT_EQ(Abilities[1]->cost, 0);
  EXPECT_EQ(Abilities[1]->speed, 0);
  // Number conversion: blanks and a sign allowed; a fraction rounds half to even.
  WriteAbilities(AbilityXml("A", "", " -2 ") + AbilityXml("B", "", "2.5"));
  LoadAbilities();
  EXPECT_EQ(Abilities[0]->duration, -2);
  // 2.5 lies midway between 2 and 3, and the even neighbour is 2.
  EXPECT_EQ(Abilities[1]->duration, 2);
}

TEST_F(LoaderTest, UnitTypesReadEveryFieldAndResolveNames) {
  WriteAbilities(AbilityXml("Speed") + AbilityXml("Heal") + AbilityXml("Speed"));
  WriteUnits(UnitXml("Zergling", {{"type", "Hero"}, {"repairer", "TRUE"}, {"isbuilding", "0"}},
                     "<spells><spell>Heal</spell><spell>Speed</spell></spells>"
                     "<buildings><building>Altar</building></buildings>") +
             UnitXml("Altar", {{"type", "infantry"}, {"isbuilding", "tRuE"}, {"repairer", "7"}, {"size", "4"}}));
  LoadAbilities();
  LoadUnitTypes();
  ASSERT_EQ(TypeNames(), (std::vector<std::string>{"Zergling", "Altar"}));
  const TUnitAttributes& z = UnitTypes[0];
  EXPECT_EQ(z.model, "zergling.mdx");
  EXPECT_EQ(z.type, 0);
  EXPECT_EQ(std::tie(z.id, z.modelscale, z.size, z.damage, z.speed, z.hp, z.mp),
            std::make_tuple(3, 6, 1, 10, 5, 100, 50));
  EXPECT_EQ(std::tie(z.hpregen, z.mpregen, z.atk_speed, z.defense, z.buildingtime), std::make_tuple(1, 2, 1, 1, 0));
  // TRUE, and for the Altar tRuE and the number 7, are read as true; 0 is read as false. A word
  // such as "yes" is no boolean and fails the entry, as UnitEntriesThatFailAreDropped checks.
  EXPECT_TRUE(z.repairer);
  EXPECT_FALSE(z.isbuilding);
  // Spells in element order; the first of two equal names wins.
  ASSERT_EQ(z.spells.size(), 2u);
  // Speed is at 0 and 2 and Heal at 1, so the list Heal, Speed gives 1 and then 0; the Speed at 2
  // is not reached by name.
  EXPECT_EQ(z.spells[0], Abilities[1].get());
  EXPECT_EQ(z.spells[1], Abilities[0].get());
  // A building may name a type defined later.
  ASSERT_EQ(z.buildings.size(), 1u);
  // Zergling is read before Altar is in the table, so building names need a pass after the entries
  // are read. The result points into UnitTypes itself and is good only until that table is rebuilt
  // or moved.
  EXPECT_EQ(z.buildings[0], &UnitTypes[1]);
  const TUnitAttributes& altar = UnitTypes[1];
  EXPECT_EQ(altar.type, 3);  // "infantry" differs in case: other kind
  EXPECT_TRUE(altar.isbuilding);
  EXPECT_TRUE(altar.repairer);
}

// The kind needs an exact match of the text. Unknown, empty or missing text, or "Hero" with a
// trailing blank, gives 3 and does not fail the entry.
TEST_F(LoaderTest, TypeKinds) {
  const std::pair<std::string, int> cases[] = {{"Hero", 0}, {"Infantry", 1}, {"Ranged", 2}, {"Building", 3},
                                               {"", 3},     {"<none>", 3},   {"Hero ", 3}};
  std::string body;
  for (auto& [text, kind] : cases) body += UnitXml("U", {{"type", text}});
  WriteAbilities("");
  WriteUnits(body);
  LoadAbilities();
  LoadUnitTypes();
  // Seven entries share the name U and each keeps its own place, so index i in the table belongs
  // to case i.
  ASSERT_EQ(UnitTypes.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(UnitTypes[i].type, cases[i].second) << cases[i].first;
}

TEST_F(LoaderTest, UnitEntriesThatFailAreDropped) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> names;
  };
  // Numbers, booleans and spell names must be readable or the entry is dropped, but a missing text
  // such as the model does not drop it.
  const Case cases[] = {
      {"missing number", UnitXml("A") + UnitXml("B", {{"hp", "<none>"}}) + UnitXml("C"), {"A", "C"}},
      {"bad boolean", UnitXml("A") + UnitXml("B", {{"repairer", "yes"}}) + UnitXml("C"), {"A", "C"}},
      {"unknown spell",
       UnitXml("A") + UnitXml("B", {}, "<spells><spell>Nope</spell></spells>") + UnitXml("C"),
       {"A", "C"}},
      {"missing texts are empty", UnitXml("A", {{"model", "<none>"}}), {"A"}},
      {"last dropped", UnitXml("A") + UnitXml("B", {{"buildingtime", ""}}), {"A", "B"}},
  };
  WriteAbilities(AbilityXml("Speed"));
  LoadAbilities();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteUnits(c.body);
    LoadUnitTypes();
    EXPECT_EQ(TypeNames(), c.names);
  }
  // A dropped entry's spells do not leak into the entry that takes its index.
  WriteUnits(UnitXml("A", {}, "<spells><spell>Speed</spell><spell>Nope</spell></spells>") + UnitXml("B"));
  LoadUnitTypes();
  ASSERT_EQ(TypeNames(), (std::vector<std::string>{"B"}));
  // A takes Speed at index 0 before Nope fails it, and B is then read into index 0; if the list
  // were not emptied, B would start with one spell.
  EXPECT_TRUE(UnitTypes[0].spells.empty());
}

TEST_F(LoaderTest, BuildingsAreMatchedByPosition) {
  WriteAbilities("");
  LoadAbilities();
  // B is dropped, so B's list lands on C, which took B's index; a list of a
  // later node would land past the end of the table.
  WriteUnits(UnitXml("A") + UnitXml("B", {{"hp", "x"}}, "<buildings><building>A</building></buildings>") +
             UnitXml("C"));
  // The nodes A, B, C have positions 0, 1, 2 while the table holds A, C at 0, 1, so the list of
  // node 1 goes to UnitTypes[1].
  LoadUnitTypes();
  ASSERT_EQ(TypeNames(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(UnitTypes[1].buildings, (std::vector<const TUnitAttributes*>{&UnitTypes[0]}));  // B's list
  EXPECT_TRUE(UnitTypes[0].buildings.empty());

  // Four nodes leave three types: D's list belongs to position 3, and the last index is 2.
  WriteUnits(UnitXml("A") + UnitXml("B", {{"hp", "x"}}) + UnitXml("C") +
             UnitXml("D", {}, "<buildings><building>A</building></buildings>"));
  try {
    LoadUnitTypes();
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Range check error");
  }
}

// Unlike an unknown spell, which drops just its entry, an unknown building raises an error out of
// the loader, and its text has to contain the name that was not found.
TEST_F(LoaderTest, UnknownBuildingEndsLoading) {
  WriteAbilities("");
  LoadAbilities();
  WriteUnits(UnitXml("A", {}, "<buildings><building>Castle</building></buildings>"));
  try {
    LoadUnitTypes();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Castle"), std::string::npos) << e.what();
  }
}

TEST_F(LoaderTest, MissingOrMalformedFilesRaiseTheParserMessage) {
  struct Case {
    const char* what;
    const char* bytes;  // null: no file
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr, "File was not found"},
      {"unclosed", "<abilities><ability><name>A</name></abilities>", "Start-end tags mismatch"},
      {"empty", "", "No document element found"},
      {"junk", "not xml at all", "No document element found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps a file from an earlier case out of the "missing" one, whatever the order of the cases.
    // Removing a file that is not there is no error.
    std::filesystem::remove("Data/abilities.xml");
    if (c.bytes) WriteFileBytes("Data/abilities.xml", c.bytes);
    try {
      LoadAbilities();
      FAIL();
    } catch (const std::runtime_error& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("Data/abilities.xml"), std::string::npos) << text;
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
  }
  WriteFileBytes("Data/abilities.xml", "<abilities/>");
  EXPECT_THROW(LoadUnitTypes(), std::runtime_error);  // no units.xml
}

TEST(FileDigestTest, KnownDigests) {
  // The file names below are relative, so this object keeps them in a temporary directory and
  // removes it when the test ends.
  TempWorkDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (auto& [bytes, digest] : cases) {
    WriteFileBytes("f.bin", bytes);
    EXPECT_EQ(FileDigest("f.bin"), digest) << bytes;
  }
  // A missing file gives an empty string, not the digest of zero bytes, so a caller can tell it
  // from an empty file.
  EXPECT_EQ(FileDigest("no such file"), "");
  std::filesystem::create_directory("adir");
  EXPECT_EQ(FileDigest("adir"), "d41d8cd98f00b204e9800998ecf8427e");  // cannot be read: empty input
}

TEST_F(LoaderTest, CheckDataFilesComparesDigests) {
  struct Case {
    const char* what;
    const char* units;
    const char* copy;
    const char* line;
  };
  // Equal digests are not enough: with both files missing both digests are empty strings, and the
  // answer must still be "different".
  const Case cases[] = {
      {"identical", "<unites/>", "<unites/>", "MD5 Check : Data Files are identical"},
      {"one byte", "<unites/>", "<unitez/>", "MD5 Check : Data Files are different"},
      {"copy missing", "<unites/>", nullptr, "MD5 Check : Data Files are different"},
      {"both missing", nullptr, nullptr, "MD5 Check : Data Files are different"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The "copy missing" case follows one that wrote units2.xml, so both files have to go before
    // each case.
    std::filesystem::remove("Data/units.xml");
    std::filesystem::remove("Data/units2.xml");
    if (c.units) WriteFileBytes("Data/units.xml", c.units);
    if (c.copy) WriteFileBytes("Data/units2.xml", c.copy);
    CheckDataFiles();
    EXPECT_EQ(ConsoleLines[0], c.line);
  }
}

// The shipped data: the game's own files load completely and match the types
// the keys and placement use.
TEST_F(LoaderTest, SetUpWorldWithTheGameData) {
  // Without the recursive option this copies the files directly in the folder, but not those in
  // subfolders.
  std::filesystem::copy(ZABU_SOURCE_DIR "/game/Data", "Data");
  // An old warning is set first so that the empty text below shows that SetUpWorld cleared it.
  Warning = {"old", 3};
  SetUpWorld(3);
  // This holds only while units2.xml in the game's data is byte for byte the same as units.xml;
  // change both together.
  EXPECT_EQ(ConsoleLines[0], "MD5 Check : Data Files are identical");
  EXPECT_EQ(Warning.Text, "");
  EXPECT_EQ(NextUnitId, 0);
  EXPECT_EQ(PlayerId, 3);
  EXPECT_TRUE(Units.empty());
  // Capacity, not size: there must be room for 20 selected units without a reallocation.
  EXPECT_GE(Selection.capacity(), 20u);
  EXPECT_EQ(Map.Width, MapCells);

  // Stops the test here if the table is too short, since UnitTypes[6] is read below.
  ASSERT_GE(UnitTypes.size(), 7u);
  std::ifstream src(ZABU_SOURCE_DIR "/game/Data/units.xml");
  const std::string text((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
  size_t entries = 0;
  // The closing bracket in the search text keeps the root element <unites> from being counted, and
  // the slash does the same for closing tags.
  for (size_t p = text.find("<unite>"); p != std::string::npos; p = text.find("<unite>", p + 1)) ++entries;
  EXPECT_EQ(UnitTypes.size(), entries) << "an entry of units.xml was dropped";

  // Entries are checked by position, so adding or moving one in units.xml ahead of index 6 breaks
  // these expectations.
  const TUnitAttributes& zergling = UnitTypes[0];
  EXPECT_EQ(zergling.name, "Zergling");
  EXPECT_EQ(zergling.model, "zergling.mdx");
  EXPECT_TRUE(zergling.repairer);
  EXPECT_FALSE(zergling.isbuilding);
  ASSERT_GE(zergling.spells.size(), 2u);
  EXPECT_EQ(zergling.spells[0]->target, "Self");
  EXPECT_EQ(zergling.spells[1]->name, "Speed");
  EXPECT_EQ(zergling.spells[1]->target, "Friendly");
  EXPECT_NE(std::find(zergling.buildings.begin(), zergling.buildings.end(), &UnitTypes[6]), zergling.buildings.end());
  const TUnitAttributes& altar = UnitTypes[6];
  EXPECT_EQ(altar.model, "AltarOfKings.mdx");
  EXPECT_TRUE(altar.isbuilding);
  EXPECT_GT(altar.buildingtime, 0);
  EXPECT_GT(altar.size, 0);
}

// No data files are written here, so the loader's error has to pass out of SetUpWorld to the
// caller.
TEST_F(LoaderTest, SetUpWorldStopsAtAMissingFile) { EXPECT_THROW(SetUpWorld(1), std::runtime_error); }

}  // namespace
