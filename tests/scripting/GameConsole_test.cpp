// The game's own console script (game/Interface/Console.lua) in a real
// script state, with a drawing font of fixed-width characters: how it breaks
// long lines into rows, and which rows Page Up and Page Down show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glf/GlfWriter.h"
#include "interface/FInterfaceUtils.h"
#include "scripting/FLua.h"
#include "scripting/ScriptFixture.h"

namespace {

class GameConsoleTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Every character 10 pixels wide: a row of 100 holds 10 of them.
    glf::Font f;
    f.width = 1024;
    f.height = 16;
    f.first = 32;
    f.last = 126;
    f.glyphs.assign(size_t(f.last - f.first + 1), glf::Glyph{10.0f / 1024, 1, 0, 0, 10.0f / 1024, 1});
    f.image.assign(size_t(f.width) * f.height * 2, 0);
    glf::WriteGlf("Fonts/Thorndale16.glf", f);
    LoadInterface();  // no interface here: a fresh state that reads the font above
    for (const char* file : {"Common.lua", "Console.lua"})
      RunScriptFile(std::string(ZABU_SOURCE_DIR) + "/game/Interface/" + file);
    RunChunk("ConsoleTextWidth = 100 ConsoleIndent = '  '");
  }
  // The rows of a line, joined by '|'.
  std::string Rows(const std::string& line) {
    SetGlobalText("line", line);
    RunChunk("rows = table.concat(Console_Wrap(line), '|')");
    return Global("rows");
  }
  void SetGlobalText(const char* name, const std::string& text) {
    lua_pushlstring(ScriptState(), text.data(), text.size());
    lua_setglobal(ScriptState(), name);
  }
  std::string Window() {
    RunChunk("first, last = Console_Window() window = first .. '-' .. last");
    return Global("window");
  }
};

TEST_F(GameConsoleTest, LongLinesBreakIntoIndentedRows) {
  const struct {
    const char* line;
    const char* rows;
  } cases[] = {
      {"short", "short"},
      {"", ""},
      {"0123456789", "0123456789"},                                        // exactly a row
      {"hello world again", "hello|  world|  again"},                      // after the last blank that fits
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghij|  klmnopqr|  stuvwxyz"},  // no blank: cut where it is full
      {"a bcdefghijklm", "a bcdefghi|  jklm"},                             // a blank too early is not used
      {"one   two      three", "one   two|  three"},                       // blanks at a break are dropped
      {"caf\xe9 ok", "caf\xe9 ok"},                                        // a character the font lacks takes no room
  };
  for (const auto& c : cases) EXPECT_EQ(Rows(c.line), std::string("string ") + c.rows) << c.line;
}

TEST_F(GameConsoleTest, PageUpAndPageDownMoveAPageAndComeBack) {
  RunChunk("for i = 1, 30 do Console_Add('line ' .. i) end");
  EXPECT_EQ(Window(), "string 19-30");  // the live view: the newest twelve rows
  const struct {
    int steps;
    const char* window;
  } moves[] = {
      {1, "8-19"},                                  // a page is eleven rows: the top row stays in sight
      {1, "1-12"},                                  // no further back than the oldest row
      {1, "1-12"},   {-1, "12-23"}, {-1, "19-30"},  // past the newest row: the live view again
      {-1, "19-30"},                                // nothing newer
  };
  for (const auto& m : moves) {
    RunChunk(("Console_Scroll(" + std::to_string(m.steps) + ")").c_str());
    EXPECT_EQ(Window(), std::string("string ") + m.window) << m.steps;
  }
  RunChunk("back = tostring(ConsoleBack)");
  EXPECT_EQ(Global("back"), "string nil");

  // Scrolled back, new lines do not move the rows in view.
  RunChunk("Console_Scroll(1) Console_Add('new') Console_Add('newer')");
  EXPECT_EQ(Window(), "string 8-19");
  // Lines that aged away leave the live view, and Page Up brings them back.
  RunChunk("ConsoleBack = nil for i = 1, ConsoleCount do ConsoleHistory[i].age = 31 end");
  EXPECT_EQ(Window(), "string 33-32");  // nothing on screen
  RunChunk("Console_Scroll(1)");
  EXPECT_EQ(Window(), "string 10-21");
}

}  // namespace
