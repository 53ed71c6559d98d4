// World layer: the game state, units and their per-frame update.
// Unit and ability definitions from "Data/", and the data-file comparison.
#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "base/FConsole.h"
#include "base/FUtils.h"
#include "world/FMD5.h"
#include "world/FUnitLoad.h"

namespace {

// An entry that cannot be read; the loaders drop it.
struct TEntryFailed {};

pugi::xml_node LoadDocument(pugi::xml_document& doc, const std::string& file) {
  const pugi::xml_parse_result r = doc.load_file(file.c_str());
  if (!r)
    throw std::runtime_error("Error loading " + file + " : " + r.description() + " (offset " +
                             std::to_string(r.offset) + ")");
  return doc.document_element();
}

std::string ReadText(pugi::xml_node entry, const char* name) { return entry.child(name).text().get(); }

// Plain decimal integers; blanks around the number are allowed, and a decimal
// fraction rounds to the nearest integer (halves to even).
bool ParseNumber(std::string_view s, int32_t& out) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.empty()) return false;
  const std::string text(s);
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  if (r < INT32_MIN || r > INT32_MAX) return false;
  out = static_cast<int32_t>(r);
  return true;
}

int32_t ReadNumber(pugi::xml_node entry, const char* name) {
  int32_t v = 0;
  if (!ParseNumber(entry.child(name).text().get(), v)) throw TEntryFailed{};
  return v;
}

bool ReadBoolean(pugi::xml_node entry, const char* name) {
  const std::string text = ReadText(entry, name);
  if (SameText(text, "true")) return true;
  if (SameText(text, "false")) return false;
  int32_t v = 0;
  if (!ParseNumber(text, v)) throw TEntryFailed{};
  return v != 0;
}

uint8_t ReadKind(pugi::xml_node entry) {
  const std::string t = ReadText(entry, "type");
  if (t == "Hero") return 0;
  if (t == "Infantry") return 1;
  if (t == "Ranged") return 2;
  return 3;
}

const TAbility* FindAbility(const std::string& name) {
  for (const auto& a : Abilities)
    if (a->name == name) return a.get();
  return nullptr;
}

const TUnitAttributes* FindUnitType(const std::string& name) {
  for (const TUnitAttributes& t : UnitTypes)
    if (t.name == name) return &t;
  return nullptr;
}

void ReadAbility(pugi::xml_node entry, TAbility& a) {
  a.name = ReadText(entry, "name");
  a.id = ReadNumber(entry, "id");
  a.target = ReadText(entry, "target");
  a.range = ReadNumber(entry, "range");
  a.duration = ReadNumber(entry, "duration");
  a.cost = ReadNumber(entry, "cost");
  const pugi::xml_node effect = entry.child("effect");
  if (!effect) throw TEntryFailed{};
  a.hp = ReadNumber(effect, "hp");
  a.attack = ReadNumber(effect, "attack");
  a.defense = ReadNumber(effect, "defense");
  a.damage = ReadNumber(effect, "damage");
  a.speed = ReadNumber(effect, "speed");
}

void ReadUnitType(pugi::xml_node entry, TUnitAttributes& t) {
  t.name = ReadText(entry, "name");
  t.id = ReadNumber(entry, "id");
  t.model = ReadText(entry, "model");
  t.modelscale = ReadNumber(entry, "modelscale");
  t.type = ReadKind(entry);
  t.size = ReadNumber(entry, "size");
  t.damage = ReadNumber(entry, "damage");
  t.speed = ReadNumber(entry, "speed");
  t.hp = ReadNumber(entry, "hp");
  t.mp = ReadNumber(entry, "mp");
  t.hpregen = ReadNumber(entry, "hpregen");
  t.mpregen = ReadNumber(entry, "mpregen");
  t.damage = ReadNumber(entry, "damage");
  t.atk_speed = ReadNumber(entry, "atk_speed");
  t.defense = ReadNumber(entry, "defense");
  t.repairer = ReadBoolean(entry, "repairer");
  t.isbuilding = ReadBoolean(entry, "isbuilding");
  t.buildingtime = ReadNumber(entry, "buildingtime");
  for (pugi::xml_node s = entry.child("spells").child("spell"); s; s = s.next_sibling()) {
    const TAbility* a = FindAbility(s.text().get());
    if (!a) throw TEntryFailed{};
    t.spells.push_back(a);
  }
}

}  // namespace

// An entry that fails is dropped and the next one takes its index; when the
// last one fails, its partly read fields stay as the table's last entry.
void LoadAbilities(const std::string& file) {
  pugi::xml_document doc;
  const pugi::xml_node root = LoadDocument(doc, file);
  Abilities.clear();
  size_t i = 0;
  for (pugi::xml_node entry : root.children()) {
    Abilities.resize(i + 1);
    Abilities[i] = std::make_unique<TAbility>();
    try {
      ReadAbility(entry, *Abilities[i]);
      i += 1;
    } catch (const TEntryFailed&) {
    }
  }
}

// First pass: the types and their spells. Second pass: the buildings, which
// may name types defined later. The second pass matches "unite" elements to
// table entries by position, so after a dropped entry the lists land on the
// following types; a position past the table raises "Range check error".
void LoadUnitTypes(const std::string& file) {
  pugi::xml_document doc;
  const pugi::xml_node root = LoadDocument(doc, file);
  UnitTypes.clear();
  size_t i = 0;
  for (pugi::xml_node entry : root.children()) {
    UnitTypes.resize(i + 1);
    UnitTypes[i] = TUnitAttributes{};
    try {
      ReadUnitType(entry, UnitTypes[i]);
      i += 1;
    } catch (const TEntryFailed&) {
    }
  }
  i = 0;
  for (pugi::xml_node entry = root.child("unite"); entry; entry = entry.next_sibling(), ++i) {
    const pugi::xml_node buildings = entry.child("buildings");
    if (!buildings.first_child()) continue;
    if (i >= UnitTypes.size()) RaiseRangeError();
    for (pugi::xml_node b = buildings.child("building"); b; b = b.next_sibling()) {
      const std::string name = b.text().get();
      const TUnitAttributes* t = FindUnitType(name);
      if (!t) throw std::runtime_error("Error loading " + file + " : unknown building \"" + name + "\"");
      UnitTypes[i].buildings.push_back(t);
    }
  }
}

void CheckDataFiles() {
  const std::string d1 = FileDigest(UnitTypesFile);
  const std::string d2 = FileDigest(UnitTypesCopyFile);
  // A missing file has no digest: never "identical".
  if (!d1.empty() && d1 == d2)
    ConsoleAddLine("MD5 Check : Data Files are identical");
  else
    ConsoleAddLine("MD5 Check : Data Files are different");
}
