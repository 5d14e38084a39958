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

TEST(UrlDecodeLossy, Table) {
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

struct NameCase {
  std::optional<std::string> header;
  const char* name;
};

TEST(DocumentFileName, Table) {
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
      {"tab\there", "tab\there"},
      {"%FFname", "\xEF\xBF\xBDname"},     // invalid UTF-8 becomes U+FFFD
      {"a%0Ab", "a\nb"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> header = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
    EXPECT_EQ(document_file_name(header, "document"), c.name) << (c.header ? *c.header : "(absent)");
  }
}

TEST(DocumentFileName, UsesTheCallersDefault) {
  EXPECT_EQ(document_file_name(std::nullopt, "download"), "download");
  EXPECT_EQ(document_file_name("..", "download"), "download");
}

TEST(DocumentFileName, VeryLongNameIsKeptWhole) {
  const std::string long_name(5000, 'n');
  EXPECT_EQ(document_file_name(long_name, "document"), long_name);
}

struct FreeNameCase {
  const char* name;
  const char* first;
  const char* second;
  const char* third;
};

TEST(FreeNameSequence, Table) {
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

}  // namespace
