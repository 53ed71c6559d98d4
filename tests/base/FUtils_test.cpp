// The shared helpers: errors, data paths, whole-file reads, text comparison
// and little-endian numbers.
#include "base/FUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/TempDir.h"

namespace {

// Checks the shared helpers: the two raised errors, path separators, whole-file reads, caseless
// comparison and little-endian access to byte buffers. The file tests write their own files into a
// temporary working directory and read them back by relative path, with BytesOf turning the
// expected text into bytes. The buffer tests expect the same "Range check error" that
// RaiseRangeError gives, so the error tests and the bounds tests rest on one text.
std::vector<uint8_t> BytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(FUtils, ErrorsCarryTheirTypeAndText) {
  // An error of another type would escape this handler and fail the test.
  try {
    RaiseRangeError();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Range check error");
  }
  try {
    RaiseIntegerOverflow();
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), "Integer overflow");
  }
  // Neither is the other's type, so a handler of one lets the other through.
  EXPECT_THROW(
      try { RaiseRangeError(); } catch (const std::overflow_error&){}, std::out_of_range);
  EXPECT_THROW(
      try { RaiseIntegerOverflow(); } catch (const std::out_of_range&){}, std::overflow_error);
}

TEST(FUtils, DataPathTurnsBackslashesIntoSlashes) {
  // Each backslash becomes one slash and runs are not merged: two backslashes give two slashes.
  const std::pair<const char*, const char*> cases[] = {
      {"Textures\\Cursor\\HumanCursor.tga", "Textures/Cursor/HumanCursor.tga"},
      {"Models/zergling.mdx", "Models/zergling.mdx"},
      {"Models\\Sub/mixed\\a.mdx", "Models/Sub/mixed/a.mdx"},
      {"\\\\", "//"},
      {"", ""},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(DataPath(name), path) << name;
}

TEST(FUtils, ReadWholeFileGivesEveryByte) {
  TempWorkDir dir;
  std::string binary;
  // The i / 256 term shifts the pattern by one every 256 bytes: byte 0 is 0 and byte 256 is 1.
  // Without it each 256-byte stretch would be the same, and a skipped or repeated one could go
  // unseen.
  for (int i = 0; i < 70000; ++i) binary.push_back(char(i * 7 + i / 256));  // zeros inside, past one read block
  WriteFileBytes("Data/bin.dat", binary);
  WriteFileBytes("Data/Sub/text.xml", "<a/>\r\n");
  WriteFileBytes("Data/empty", "");
  const std::pair<const char*, std::string> cases[] = {
      {"Data/bin.dat", binary},
      {"Data\\Sub\\text.xml", "<a/>\r\n"},
      {"Data/Sub\\text.xml", "<a/>\r\n"},
      {"Data/empty", ""},
  };
  for (const auto& [name, content] : cases) {
    // Starts as a failure, so the check below passes only if a successful read clears it.
    std::error_code error = std::make_error_code(std::errc::io_error);
    const auto bytes = ReadWholeFile(name, &error);
    ASSERT_TRUE(bytes.has_value()) << name;
    EXPECT_EQ(*bytes, BytesOf(content)) << name;
    EXPECT_FALSE(error) << name;
  }
}

TEST(FUtils, ReadWholeFileSaysWhyItGaveNothing) {
  TempWorkDir dir;
  WriteFileBytes("Data/units.xml", "<unites/>");
  std::filesystem::create_directories("Data/folder");
  const struct {
    const char* name;
    std::errc why;
  } cases[] = {
      {"Data/none.xml", std::errc::no_such_file_or_directory},
      {"Data\\none.xml", std::errc::no_such_file_or_directory},
      {"", std::errc::no_such_file_or_directory},
      {"Data/folder", std::errc::is_a_directory},
      {"Data\\folder", std::errc::is_a_directory},
      {"Data/units.xml/more", std::errc::not_a_directory},
  };
  for (const auto& c : cases) {
    std::error_code error;
    EXPECT_FALSE(ReadWholeFile(c.name, &error).has_value()) << c.name;
    // Comparing two error codes compares their categories too, so the reader must report in the
    // generic category; an equal number from another category would fail here.
    EXPECT_EQ(error, std::make_error_code(c.why)) << c.name << ": " << error.message();
    EXPECT_FALSE(ReadWholeFile(c.name).has_value()) << c.name;  // no error wanted: still no value
  }
}

TEST(FUtils, SameTextIgnoresOnlyAsciiLetterCase) {
  // '@' and '`', like '[' and '{', are 0x20 apart, just as 'A' and 'a' are. Folding by that bit
  // alone would make them equal, and likewise 0xC9 and 0xE9.
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"Textures/Blank.tga", "textures/BLANK.TGA", true},
      {"Thorndale16", "THORNDALE16", true},
      {"", "", true},
      {"true", "TRUE", true},
      {"true", "true ", false},
      {"abc", "abd", false},
      {"ab", "abc", false},
      {"a/b", "a\\b", false},             // separators are not letters
      {"@[`{", "`{@[", false},            // the neighbours of the letter ranges stay apart
      {"\xC9t\xE9", "\xE9T\xC9", false},  // bytes past ASCII compare exactly
      {"\xC9t\xE9", "\xC9T\xE9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
    // Both orders are tried, so folding only one side's letters is caught.
    EXPECT_EQ(SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  // The explicit length keeps the bytes after the zero; a plain literal would end there and both
  // sides would be "a".
  EXPECT_FALSE(SameText(std::string("a\0b", 3), std::string("a\0c", 3)));  // not cut at a zero byte
}

TEST(FUtils, LittleEndianReadsTakeTheLowByteFirst) {
  const std::vector<uint8_t> b = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ReadU16LE(b), 0x5678);
  EXPECT_EQ(ReadU16LE(b, 2), 0x1234);
  EXPECT_EQ(ReadU16LE(b, 10), 0xFFFF);
  EXPECT_EQ(ReadU32LE(b), 0x12345678u);
  // An odd offset is allowed: bytes 56 34 12 00 give 0x00123456.
  EXPECT_EQ(ReadU32LE(b, 1), 0x00123456u);
  EXPECT_EQ(ReadU32LE(b, 8), 0xFFFFFFFFu);
  EXPECT_EQ(ReadI32LE(b, 8), -1);
  EXPECT_EQ(ReadI32LE(b, 4), int32_t(0xBF800000u));
  // Bytes 00 00 80 BF form 0xBF800000, the IEEE single for -1.
  EXPECT_EQ(ReadF32LE(b, 4), -1.0f);
}

TEST(FUtils, LittleEndianReadsAndWritesStayInsideTheBuffer) {
  std::vector<uint8_t> b(6, 0xAA);
  const std::span<const uint8_t> whole(b);
  // The last fitting offsets read; one further, or an offset whose sum with the
  // size wraps, raises without touching a byte outside.
  EXPECT_NO_THROW(ReadU16LE(whole, 4));
  EXPECT_NO_THROW(ReadU32LE(whole, 2));
  // In six bytes a 4-byte read fits up to offset 2. At SIZE_MAX the sum offset + 4 wraps to 3, and
  // at SIZE_MAX - 1 to 2, so a bounds check on the plain sum would let both through.
  const struct {
    const char* what;
    std::function<void()> read;
  } cases[] = {
      {"u16 at 5", [&] { ReadU16LE(whole, 5); }},
      {"u32 at 3", [&] { ReadU32LE(whole, 3); }},
      {"i32 at 6", [&] { ReadI32LE(whole, 6); }},
      {"f32 at 7", [&] { ReadF32LE(whole, 7); }},
      {"u32 at SIZE_MAX", [&] { ReadU32LE(whole, SIZE_MAX); }},
      {"u32 of 3 bytes", [&] { ReadU32LE(whole.first(3)); }},
      {"u16 of nothing", [&] { ReadU16LE({}); }},
      {"write at 3", [&] { WriteI32LE(b, 3, 1); }},
      {"write at SIZE_MAX - 1", [&] { WriteI32LE(b, SIZE_MAX - 1, 1); }},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.what << " did not raise";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Range check error") << c.what;
    }
  }
  EXPECT_EQ(b, std::vector<uint8_t>(6, 0xAA));  // refused writes changed nothing
}

TEST(FUtils, WriteI32LEIsReadBackAndTouchesOnlyItsFourBytes) {
  // The value fills bytes 3 to 6, so the three on either side must keep their 0xAA filling. The
  // negative values and the limits exercise the sign bit.
  for (const int32_t v : {0, 1, -1, 0x12345678, INT32_MIN, INT32_MAX}) {
    std::vector<uint8_t> b(10, 0xAA);
    WriteI32LE(b, 3, v);
    EXPECT_EQ(ReadI32LE(b, 3), v);
    for (size_t i : {0u, 1u, 2u, 7u, 8u, 9u}) EXPECT_EQ(b[i], 0xAA) << v << " byte " << i;
  }
  // A round trip alone would pass if reader and writer shared the same wrong byte order; this pins
  // the stored bytes themselves.
  std::vector<uint8_t> b(4);
  WriteI32LE(b, 0, 0x01020304);
  EXPECT_EQ(b, (std::vector<uint8_t>{4, 3, 2, 1}));
}

}  // namespace
