/*
 * Checks how a download's suggested name becomes a local file name. Percent-decoding runs first,
 * with bad UTF-8 replaced. document_file_name then keeps the last path part, cleans it, and falls
 * back to the caller's default when nothing usable is left. split_extension and numbered_name work
 * on a finished name: they insert a number to avoid a clash and cut the result to 255 bytes. The
 * tests are tables of literal inputs and results, with no file system access.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "documents/document_name.hpp"
#include "documents/save_download.hpp"

namespace {

using corvanith::documents::document_file_name;
using corvanith::documents::numbered_name;
using corvanith::documents::split_extension;
using corvanith::documents::url_decode_lossy;

struct DecodeCase {
  const char* input;
  const char* decoded;
};

// Decoding is a single pass, so "%2541" becomes "%41" and not "A". In "%%41" the first percent
// sign has no hex pair after it and is kept, then "%41" is read as "A". UTF-8 is judged on the
// decoded bytes: the unfinished "%E2%82" before "x" gives one U+FFFD, while "%C0%80" gives two.
TEST(UrlDecodeLossy, HexPairsBecomeBytesEverythingElseIsKept) {
  const DecodeCase cases[] = {
      {"", ""},
      {"Tax%20return.pdf", "Tax return.pdf"},
      {"%C3%A9t%C3%A9.txt", "\xC3\xA9t\xC3\xA9.txt"},
      {"%e2%82%ac", "\xE2\x82\xAC"},
      {"%E2%82%AC", "\xE2\x82\xAC"},
      {"a+b", "a+b"},
      {"100%", "100%"},
      {"a%4", "a%4"},
      {"%zz", "%zz"},
      {"%4g", "%4g"},
      {"%%41", "%A"},
      {"%2541", "%41"},
      {"%FF", "\xEF\xBF\xBD"},
      {"%E2%82x", "\xEF\xBF\xBDx"},
      {"%C0%80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%2E%2E%2F..%5Cnotes.txt", "../..\\notes.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_decode_lossy(c.input), c.decoded) << c.input;
}

// An empty optional stands for an absent header, which is a different input from an empty one,
// though both must yield the default.
struct NameCase {
  std::optional<std::string> header;
  const char* name;
};

// Slash, backslash and colon all end a part, and they count after decoding too, so "%2Fetc%2Fx"
// gives "x". The order of cleaning matters: "%20%20..notes.txt%20" loses its outer blanks first,
// which exposes the leading dots for removal and leaves "notes.txt".
TEST(DocumentFileName, LastPartTrimmedOfSpaceAndLeadingDotsOrTheDefault) {
  const NameCase cases[] = {
      {std::nullopt, "document"},
      {"", "document"},
      {"caf\xC3\xA9.txt", "document"},    // raw bytes above 126: not percent-encoded, ignored whole
      {"a\x01z", "document"},             // a control character other than tab
      {"a\x7Fz", "document"},             // DEL
      {"%2E%2E%2F..%5Cnotes.txt", "notes.txt"},
      {"..%5C..%5Creport.docx", "report.docx"},
      {"..\\..\\report.docx", "report.docx"},
      {"../../.bashrc", "bashrc"},
      {"%2E%2E%2F%2E%2E%2F.bashrc", "bashrc"},
      {"/etc/x", "x"},
      {"%2Fetc%2Fx", "x"},
      {"a%00b", "document"},              // a NUL would cut the name short: refused whole
      {"notes:final.txt", "final.txt"},
      {"C:report.docx", "report.docx"},
      {"dir/", "document"},
      {"dir%5C", "document"},
      {"...", "document"},
      {".", "document"},
      {"..", "document"},
      {"%20%20%09", "document"},
      {".profile", "profile"},
      {".%20x", " x"},                    // trimmed before the dots go, so the blank stays
      {"%20%20..notes.txt%20", "notes.txt"},
      {"%20name.txt%20", "name.txt"},
      {"%E2%80%83name%E3%80%80", "name"}, // Unicode white space at both ends
      {"%C2%A0..x", "x"},
      {"%FFname", "\xEF\xBF\xBDname"},     // invalid UTF-8 becomes U+FFFD
      // Controls and direction overrides are checked after decoding, when they can first be seen.
      {"a%0Ab", "a_b"},
      {"tab\there", "tab_here"},
      {"a%0D%0Ab", "a__b"},
      {"a%7Fb", "a_b"},
      {"a%C2%9Bb", "a_b"},                 // C1 control
      {"%0Areport.txt", "report.txt"},     // a line break at the end is white space, trimmed
      {"invoice%E2%80%AEfdp.exe", "invoice_fdp.exe"},  // right-to-left override
      {"%E2%80%AAa%E2%80%ABb%E2%80%ACc%E2%80%ADd", "_a_b_c_d"},
      {"%E2%81%A6x%E2%81%A7y%E2%81%A8z%E2%81%A9", "_x_y_z_"},  // isolates
      {"%E2%80%8Fkeep", "\xE2\x80\x8Fkeep"},  // a plain right-to-left mark stays
      {"%E2%80%A9", "document"},           // paragraph separator is white space
  };
  for (const auto& c : cases) {
    // The view borrows the string held in the table, which outlives the call.
    const std::optional<std::string_view> header = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
    EXPECT_EQ(document_file_name(header, "document"), c.name) << (c.header ? *c.header : "(absent)");
  }
}

// The default must come back both for a missing header and for a name that cleans down to nothing.
TEST(DocumentFileName, UsesTheCallersDefault) {
  EXPECT_EQ(document_file_name(std::nullopt, "download"), "download");
  EXPECT_EQ(document_file_name("..", "download"), "download");
}

// No length limit applies at this stage; numbered_name does the cutting, even for number 1.
TEST(DocumentFileName, VeryLongNameIsKeptWholeUntilNumbered) {
  const std::string long_name(5000, 'n');
  EXPECT_EQ(document_file_name(long_name, "document"), long_name);
}

struct FreeNameCase {
  const char* name;
  const char* first;
  const char* second;
  const char* third;
};

// Number 1 means the plain name. One split serves every number, so the parts must not change
// between calls. A dot at the very start does not begin an extension, hence ".hidden (2)", while a
// trailing dot is kept after the number, as in "x (2).".
TEST(FreeNameSequence, NumberGoesBeforeTheLastDot) {
  const FreeNameCase cases[] = {
      {"report.pdf", "report.pdf", "report (2).pdf", "report (3).pdf"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar (2).gz", "archive.tar (3).gz"},
      {"notes", "notes", "notes (2)", "notes (3)"},
      {"x.", "x.", "x (2).", "x (3)."},
      {"download", "download", "download (2)", "download (3)"},
      {".hidden", ".hidden", ".hidden (2)", ".hidden (3)"},
  };
  for (const auto& c : cases) {
    const auto parts = split_extension(c.name);
    EXPECT_EQ(numbered_name(parts, 1), c.first);
    EXPECT_EQ(numbered_name(parts, 2), c.second);
    EXPECT_EQ(numbered_name(parts, 3), c.third);
  }
}

// Repeats whole multi-byte characters, which the fill constructor of std::string cannot do because
// it repeats a single char.
std::string times(std::size_t n, const std::string& piece) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// The stem gives way first, to leave room for number and extension: 247 letters + 4 for " (2)" + 4
// for ".pdf" is 255. A character is never split, so 251 free bytes hold 125 two-byte characters
// and the name ends at 254. A blank left at the cut is dropped. When the extension itself is too
// long, the whole name is cut and the number goes last: 2 + 249 + 4 is 255.
TEST(FreeNameSequence, LongNamesAreCutToFitAtACharacterBoundary) {
  const std::string e_acute = "\xC3\xA9";
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    const char* what;
    std::string name;
    std::uint64_t n;
    std::string expected;
  } cases[] = {
      {"fits exactly", std::string(251, 'a') + ".pdf", 1, std::string(251, 'a') + ".pdf"},
      {"one byte over", std::string(252, 'a') + ".pdf", 1, std::string(251, 'a') + ".pdf"},
      {"number makes room", std::string(300, 'a') + ".pdf", 2, std::string(247, 'a') + " (2).pdf"},
      {"longer number", std::string(300, 'a') + ".pdf", 12345, std::string(243, 'a') + " (12345).pdf"},
      {"two-byte characters", times(200, e_acute) + ".txt", 1, times(125, e_acute) + ".txt"},
      {"three-byte characters", times(100, euro) + ".txt", 2, times(82, euro) + " (2).txt"},
      {"no extension", std::string(256, 'b'), 1, std::string(255, 'b')},
      {"blank left at the cut", std::string(250, 'a') + " bbbbbbbbbb.pdf", 1, std::string(250, 'a') + ".pdf"},
      {"extension too long to keep apart", "a." + std::string(300, 'x'), 1, "a." + std::string(253, 'x')},
      {"extension too long, numbered", "a." + std::string(300, 'x'), 3, "a." + std::string(249, 'x') + " (3)"},
  };
  for (const auto& c : cases) {
    const std::string name = numbered_name(split_extension(c.name), c.n);
    EXPECT_EQ(name, c.expected) << c.what;
    // size() counts bytes, not characters, which is the unit of the limit.
    EXPECT_LE(name.size(), 255u) << c.what;
  }
}

}  // namespace
