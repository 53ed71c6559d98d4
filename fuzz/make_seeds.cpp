// Writes the seed corpora: small valid TGA, GLF and MDX files made with the
// test fixture writers, and small interface files. Usage: fuzz_seeds <dir>
// (creates dir/tga, dir/glf, dir/mdx, dir/interface, dir/scripts, dir/transmit).
#include <filesystem>
#include <fstream>

#include "AssetFixture.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Creates the target's folder first, since an output stream does not make missing folders. Binary
// mode keeps a 0x0a byte from turning into two on platforms that translate line ends. The
// temporary stream closes at the end of its statement, so the file is complete on return; an
// existing file of that name is replaced.
void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Two keys, value 1 at time 0 and 0 at time 500, so a linear reading gives 0.5 at 250. Each key
// also carries two one-value lists, passed whatever the type.
Bytes Scalar(const char* tag, int32_t type) { return Track(tag, type, {{0, {1}, {0}, {0}}, {500, {0}, {0}, {0}}}); }
Bytes Vector3(const char* tag, int32_t type) { return Track(tag, type, {{0, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}}}); }
// The single key 0, 0, 0, 1 is the identity rotation when read as an x, y, z, w quaternion. It has
// no extra lists, so the type stays fixed at 1.
Bytes Vector4(const char* tag) { return Track(tag, 1, {{0, {0, 0, 0, 1}}}); }

// Builds one model holding a record of many chunk kinds. The second argument of the Node calls
// runs from 0 to 9 without a repeat, counting the node in pre2 (5), so an added node should take
// 10. Together the tracks use types 0 to 3.
std::string FullModel() {
  GeosetSpec g;
  // One triangle: three vertices of three floats. Normals, vertex groups and uvs must keep the
  // same count of three, with 3, 1 and 2 values per vertex.
  g.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  g.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  g.vertexGroups = {0, 0, 0};
  g.matrixGroupCounts = {1};
  // The only matrix group holds one index, 0, which is also the number given to the "Bone" node
  // below.
  g.matrixIndices = {0};
  g.extentRadii = {1};
  g.uvs = {0, 0, 1, 0, 0, 1};
  const Bytes nodeTracks = Vector3("KGTR", 1).raw(Vector4("KGRT")).raw(Vector3("KGSC", 2));
  // Filled in place by the appends that follow, so their order is the byte order of the record. It
  // is wrapped by Inclusive only when the PRE2 chunk is made.
  Bytes pre2;
  pre2.raw(Node("P2", 5, -1, 0)).floats({1, 2, 3, 4, 5, 6, 7, 8}).i32(0).i32(1).i32(1).i32(0).floats({1, 1});
  // The three single bytes shift all later fields by 3, so these no longer share the four-byte
  // alignment of the fields before them.
  pre2.floats({1, 1, 1, 1, 1, 1, 1, 1, 1}).u8(255).u8(255).u8(0).floats({1, 1, 1});
  for (int i = 0; i < 16; ++i) pre2.i32(0);
  pre2.raw(Scalar("KP2V", 0));
  // The TXAN, LITE, ATCH, PREM, PRE2, RIBB and CAMS records go through Inclusive, while the BONE,
  // HELP, EVTS and CLID nodes do not; keep that split when adding records. The scalar keys at 0
  // and 500 fall inside "Stand" (0 to 1000).
  return Mdx({
      Chunk("VERS", Bytes().i32(800)),
      Chunk("MODL", Bytes().text("Seed", 80).text("", 260).f32(1).floats({-1, -1, -1, 1, 1, 1}).i32(150)),
      Chunk("SEQS", Sequence("Stand", 0, 1000).raw(Sequence("Walk", 1000, 2000))),
      Chunk("GLBS", Bytes().i32(1000)),
      Chunk("TEXS", Texture(0, "Textures/Skin.blp").raw(Texture(1, ""))),
      Chunk("MTLS", Material({Layer(0, 0, 1, Scalar("KMTA", 1).raw(Track("KMTF", 0, {{0, {1}}}, true)))})),
      Chunk("TXAN", Inclusive(Vector3("KTAT", 1).raw(Vector4("KTAR")).raw(Vector3("KTAS", 3)))),
      Chunk("GEOS", Geoset(g)),
      Chunk("GEOA", GeosetAnimation(0, Scalar("KGAO", 1).raw(Vector3("KGAC", 0)))),
      Chunk("BONE", Node("Bone", 0, -1, 256, nodeTracks).i32(0).i32(-1)),
      Chunk("LITE", Inclusive(Node("Light", 1, -1, 512)
                                  .i32(0)
                                  .u32(80)
                                  .u32(200)
                                  .floats({1, 1, 1, 1, 1, 1, 1, 1})
                                  .raw(Scalar("KLAV", 0)))),
      Chunk("HELP", Node("Helper", 2, -1, 0)),
      Chunk("ATCH", Inclusive(Node("Origin", 3, -1, 2048).text("", 260).i32(0).raw(Scalar("KATV", 0)))),
      Chunk("PIVT", Bytes().floats({0, 0, 0, 1, 1, 1})),
      Chunk(
          "PREM",
          Inclusive(
              Node("Emit", 4, -1, 4096).floats({1, 2, 3, 4}).text("x.mdl", 260).floats({1, 2}).raw(Scalar("KPEV", 0)))),
      Chunk("PRE2", Inclusive(pre2)),
      Chunk("RIBB", Inclusive(Node("Rib", 6, -1, 0)
                                  .floats({1, 1, 1, 1, 1, 1, 1})
                                  .i32(0)
                                  .i32(1)
                                  .i32(1)
                                  .i32(1)
                                  .i32(0)
                                  .f32(9.8f)
                                  .raw(Scalar("KRVS", 0)))),
      Chunk("EVTS", Node("Evt", 7, -1, 1024).tag("KEVT").u32(2).i32(-1).i32(10).i32(20)),
      Chunk("CAMS", Inclusive(Bytes().text("Cam", 80).floats({0, 0, 0}).u32(1).u32(2).u32(3).floats({1, 1, 1}).raw(
                        Vector3("KCTR", 1)))),
      Chunk("CLID", Node("Box", 8, -1, 0)
                        .i32(0)
                        .floats({0, 0, 0, 1, 1, 1})
                        .raw(Node("Ball", 9, -1, 0))
                        .i32(2)
                        .floats({0, 0, 0, 5})),
      Chunk("SNDS", Bytes().raw("unknown")),
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path dir = argv[1];
  // The length is given explicitly: 2 x 2 pixels of 3 bytes make 12.
  const std::string rgb("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
  // The shared game's kinds for the datagram handler (FTransmit_fuzz.cpp):
  // byte 0 plays this copy as host (its member at 10.0.0.2 speaking) or as a
  // member (its host at 10.0.0.1 speaking), the session right and the MAC
  // added; then the kind, the session and the fields, zero.
  struct TSessionSeed {
    const char* name;
    uint8_t role;  // 1 host, 2 member
    int32_t kind;
    // Count of zero bytes after the four of the session; 0 is allowed, as in "end".
    size_t fields;
  };
  // The elements spell out their type because a range-for cannot deduce one from nested braces
  // alone.
  for (const TSessionSeed& k :
       {TSessionSeed{"ack", 1, 14, 16}, TSessionSeed{"commands", 1, 15, 8}, TSessionSeed{"hash", 1, 16, 12},
        TSessionSeed{"turns", 2, 13, 12}, TSessionSeed{"chunk", 2, 12, 17}, TSessionSeed{"diverged", 2, 17, 8},
        TSessionSeed{"end", 2, 18, 0}, TSessionSeed{"dropped", 2, 20, 8}}) {
    // The shift binds tighter than the ors: role 1 gives 0x30 | 4 | 1 = 0x35, role 2 gives 0x30 |
    // 8 = 0x38.
    std::string d(1, static_cast<char>(0x30 | k.role << 2 | (k.role == 1 ? 1 : 0)));
    // Lowest byte first: kind 14 becomes 0e 00 00 00.
    for (int i = 0; i < 4; ++i) d += static_cast<char>(static_cast<uint32_t>(k.kind) >> (8 * i));
    // For "ack" this adds 4 + 16 = 20 zeros, 25 bytes in all; "end" stops at 9.
    d += std::string(4 + k.fields, '\0');
    Write(dir / "transmit" / k.name, d);
  }
  Write(dir / "tga/rgb.tga", Tga(2, 2, 24, rgb));
  Write(dir / "tga/rgba.tga", Tga(1, 2, 32, "abcdefgh"));
  Write(dir / "tga/id.tga", Tga(1, 1, 24, "xyz", 2, 0, "id"));
  // ReadGlf needs last - first + 1 glyphs and width x height x 2 image bytes: 'A' to 'C' is 3, and
  // 4 x 2 x 2 is 16. Changing the size or range means changing these too. "ABC" measures 2 + 1 + 1
  // = 4 pixels wide and 2 high.
  Write(dir / "glf/three.glf",
        Glf(4, 2, 'A', 'C', {{0.5f, 1, 0, 0, 0.5f, 1}, {0.25f, 1, 0.5f, 0, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 0, 1, 0.5f}},
            std::string(16, '\x7f')));
  Write(dir / "mdx/full.mdx", FullModel());
  // Has a sequence but no geoset, so geoset index 0 is already past the end.
  Write(dir / "mdx/small.mdx", Mdx({Chunk("VERS", Bytes().i32(800)), Chunk("SEQS", Sequence("Stand", 0, 100))}));
  Write(dir / "interface/frames.xml", R"(<Ui>
  <Script file="chat.lua">text</Script>
  <Frame name="Panel" width="200" height="100" hidden="true" EnableKeyboard="true">
    <Anchor point="bottomright" relativePoint="CENTER" relativeTo="Interface" x="-4" y="7"/>
    <Texture name="$parentBack" path="Textures\Panel.tga" top="25" left="12.5"/>
    <FontString name="Title" text="Hello" size="14"/>
    <Scripts><OnUpdate>u()</OnUpdate><OnLoad>hide</OnLoad></Scripts>
    <Frame name="Inner" parent="Panel"><OnKeyDown>k<b>e</b>y</OnKeyDown></Frame>
  </Frame>
  <Texture name="Wall"/>
</Ui>)");
  // Covers inheritance through a chain (an unnamed frame from Bag1, itself from BagTemplate) and
  // frames inside A that inherit A while it is still open, where plain copying would meet its own
  // copies.
  Write(dir / "interface/inherit.xml", R"(<Ui>
  <Frame name="BagTemplate" virtual="true" width="64"><Texture name="$parentGlow"/>
    <Frame name="$parentIcon"><Frame name="$parentBorder"/></Frame></Frame>
  <Frame name="Bag1" inherit="BagTemplate"/><Frame inherit="Bag1"/>
  <Frame name="A"><Frame inherit="A"/><Frame inherit="A"/></Frame>
</Ui>)");
  // Interface/Interface.xml is the name under which the script fuzz target loads its input, so
  // there this file includes itself, once with each kind of slash.
  Write(dir / "interface/include.xml", R"(<Ui><Frame name="F"><Include lua="grow.lua" xml="Interface/Interface.xml"/>
  <OnLoad>reload reset</OnLoad></Frame><Include xml="Interface\Interface.xml"/></Ui>)");
  // Handlers calling every script function, with odd arguments as well.
  Write(dir / "scripts/api.xml", R"xml(<Ui>
  <Frame name="Hud" EnableKeyboard="true"><FontString name="Text" text="x"/><Texture name="Pic" path="a.tga"/>
    <Frame name="Child"/>
    <Scripts>
      <OnLoad>function AddLine(t) SetText("Text", t) end print("loaded") print(12) print({})</OnLoad>
      <OnUpdate>SetText("Text", GetFPS() .. GetNbUnitSelect() .. GetPlayerID() .. GetClipBoard() .. GetWarning())
        local id = GetUnitSelectedID(0) SetText("Text", GetUnitNamebyID(id) .. GetHP(id) .. GetMP(id)
        .. GetMaxHP(id) .. GetMaxMP(id) .. GetUnitDefensebyID(id) .. GetUnitDamagebyID(id) .. GetUnitOrderbyID(id))
        for i = 0, GetUnitEffectsCountbyID(2) do local e = GetUnitEffectID(2, i) end
        GetHP(0/0) GetHP(1/0) GetHP(-2^40) GetUnitSelectedID(2^31) GetUnitEffectID(2, -1) GetUnitEffectID()</OnUpdate>
      <OnKeyDown>if arg1 == 13 then SendChatMessage(GetText("Text")) SetServer("1.2.3.4", "5.6.7.8") end
        SetVisible("Child", GetControlState()) SetVisible("Child") SetPath("Pic", nil) SetPath("Nope", "x")
        SetText("Text", GetPath("Pic")) local v = IsVisible("Child") IsVisible("Nope")</OnKeyDown>
      <OnEvent>RunScript("x = " .. event) RunScript("error('e')") RunScript("RunScript('x = 2')") include("nope.lua")</OnEvent>
    </Scripts>
  </Frame>
</Ui>)xml");
  // The xml delimiter is needed because the text contains a parenthesis followed by a quote, which
  // would end a plain raw string. The handlers recurse through RunScript, raise a table instead of
  // a string, and loop around pcall, which ends only because CountHook keeps raising once its
  // budget is spent.
  Write(dir / "scripts/recurse.xml", R"xml(<Ui><Frame name="R"><OnLoad>function AddLine(t) print(t) error({}) end
  function f() RunScript("f()") end f() print("after")</OnLoad>
  <OnUpdate>while true do pcall(function() while true do end end) end</OnUpdate>
  <Include xml="Interface/Interface.xml"/></Frame></Ui>)xml");
  return 0;
}
