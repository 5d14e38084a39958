/*
 * Checks which local paths a document request may reach. runtime_dir picks a base folder from the
 * environment, and copy_folder_name builds the name of a folder for temporary copies.
 * authorize_document_path resolves the requested path, then accepts it if it is a recorded saved
 * download or lies inside a copy folder below the runtime folder, and reports which of the two it
 * was. Failures come back as text: "not_allowed", or the system's error message when a path cannot
 * be resolved. The path tests use real folders and links, because resolving them is part of the
 * decision.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "documents/authorize_path.hpp"
#include "documents/copy_area.hpp"
#include "support/document_fixture.hpp"

namespace {

using namespace corvanith;
using corvanith::documents::authorize_document_path;
using corvanith::documents::copy_folder_name;
using corvanith::documents::runtime_dir;
using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
namespace fs = std::filesystem;

// XDG_RUNTIME_DIR counts only if it names an existing folder, directly or through a link; a file,
// a missing path or an empty value falls through to TMPDIR. An empty TMPDIR falls through to
// "/tmp" in turn.
TEST(RuntimeDir, XdgRuntimeDirWhenAFolderElseTmpdirElseSlashTmp) {
  TempFolder temp;
  fs::create_directory(temp / "run");
  fs::create_symlink(temp / "run", temp / "run-link");
  write_file(temp / "file", "x");
  // This test does not create the folder, so the cases that expect it also show that TMPDIR is
  // taken without checking that it exists.
  const fs::path tmpdir = temp / "tmp";

  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> tmpdir;
    fs::path expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "/tmp"},
      {std::nullopt, tmpdir.native(), tmpdir},
      {"", tmpdir.native(), tmpdir},
      {(temp / "file").native(), tmpdir.native(), tmpdir},
      {(temp / "missing").native(), std::nullopt, "/tmp"},
      {(temp / "run").native(), tmpdir.native(), temp / "run"},
      {(temp / "run-link").native(), tmpdir.native(), temp / "run-link"},  // as written, not resolved
      {std::nullopt, "", "/tmp"},
  };
  for (const auto& c : cases) {
    // A fresh environment for each case keeps a variable set by one case from leaking into the
    // next, where nullopt must mean unset.
    FixedEnvironment env;
    if (c.xdg) env.set("XDG_RUNTIME_DIR", *c.xdg);
    if (c.tmpdir) env.set("TMPDIR", *c.tmpdir);
    EXPECT_EQ(runtime_dir(env), c.expected) << (c.xdg ? *c.xdg : "(unset)");
  }
}

// The value "." passes the folder check and comes back as written, so callers needing an absolute
// path must resolve it themselves.
TEST(RuntimeDir, RelativeValueStaysRelative) {
  FixedEnvironment env;
  env.set("XDG_RUNTIME_DIR", ".");
  EXPECT_EQ(runtime_dir(env), fs::path("."));
}

// The time is rounded down to a multiple of 100 nanoseconds: 123'456'789 becomes 123456700 and 99
// becomes 0. A moment before 1970 is clamped to 0, as with -1 s plus 999'999'999 ns, which is -1
// ns. The largest seconds value times a billion does not fit in 64 bits, yet every digit must
// appear.
TEST(CopyFolderName, PrefixProcessIdAndNanosecondsSince1970) {
  struct Case {
    std::uint32_t pid;
    documents::ClockReading now;
    const char* name;
  };
  const Case cases[] = {
      {42, {1'700'000'000, 123'456'789}, "corvanith-doc-42-1700000000123456700"},
      {7, {0, 0}, "corvanith-doc-7-0"},
      {7, {0, 99}, "corvanith-doc-7-0"},
      {7, {0, 100}, "corvanith-doc-7-100"},
      {7, {-1, 999'999'999}, "corvanith-doc-7-0"},  // before 1970
      {4294967295u, {1, 0}, "corvanith-doc-4294967295-1000000000"},
      {1, {INT64_MAX, 999'999'999}, "corvanith-doc-1-9223372036854775807999999900"},  // no overflow
  };
  for (const auto& c : cases) EXPECT_EQ(copy_folder_name(c.pid, c.now), c.name);
  // The real clock has no predictable value, so only the rounding to hundreds can be checked.
  const std::string now_name = copy_folder_name(1, documents::read_precise_clock());
  EXPECT_EQ(now_name.substr(now_name.size() - 2), "00");
}

// Each test gets its own fixture object and runs SetUp again, so changes to saved or env in one
// test do not reach the others.
class AuthorizePath : public testing_support::DocumentTest {
 protected:
  void SetUp() override {
    fs::create_directories(runtime / "corvanith-doc-1-100" / "inner");
    write_file(runtime / "corvanith-doc-1-100" / "copy.txt", "copy");
    write_file(runtime / "loose.txt", "loose");
    // Nothing follows the prefix here and the folder sits one level further down. Its file is
    // still accepted, so neither the digits nor the depth is part of the rule.
    fs::create_directories(runtime / "deeper" / "corvanith-doc-" );
    write_file(runtime / "deeper" / "corvanith-doc-" / "a.txt", "a");
    // Differs only in its capital letter, to show that the prefix is matched with case.
    fs::create_directories(runtime / "Corvanith-doc-2-100");
    write_file(runtime / "Corvanith-doc-2-100" / "a.txt", "a");
    // The folder name is right but the place is not: this one and the one in Downloads lie outside
    // the runtime folder.
    fs::create_directories(temp / "runtime-sibling" / "corvanith-doc-3-100");
    write_file(temp / "runtime-sibling" / "corvanith-doc-3-100" / "a.txt", "a");
    fs::create_directories(temp / "Downloads" / "corvanith-doc-4-100");
    write_file(temp / "Downloads" / "corvanith-doc-4-100" / "a.txt", "a");
    write_file(temp / "Downloads" / "saved.txt", "saved");
    write_file(temp / "Downloads" / "unsaved.txt", "unsaved");
    // The two links test opposite directions: this one leads from outside into a copy folder and
    // is accepted, the next leads from a copy folder to an unsaved file and is refused. The target
    // decides, not the spelling.
    fs::create_symlink(runtime / "corvanith-doc-1-100", temp / "link-to-copy-folder");
    fs::create_symlink(temp / "Downloads" / "unsaved.txt", runtime / "corvanith-doc-1-100" / "link-out.txt");
    // The list is given the resolved path, the same form the requested path has when it is looked
    // up. canonical fails on a missing file, so this must follow the write.
    saved.add(fs::canonical(temp / "Downloads" / "saved.txt"));
  }
};

TEST_F(AuthorizePath, OnlySavedFilesAndOurCopyFoldersUnderTheRuntimeFolder) {
  // Resolved once here, so that the spellings with "..", a doubled slash or a link can all be
  // compared with the same text.
  const std::string copy = (fs::canonical(runtime) / "corvanith-doc-1-100" / "copy.txt").native();
  struct Case {
    std::string path;
    std::string error;  // empty: allowed
    bool is_copy;
    std::string canonical;  // checked when not empty
  };
  const auto allowed = [](fs::path path, bool is_copy, std::string canonical = "") {
    return Case{path.native(), "", is_copy, std::move(canonical)};
  };
  // fs::path keeps an embedded NUL, so the case that appends NUL and "x" arrives whole and must
  // fail as invalid, not be cut short to the acceptable copy.txt.
  const auto refused = [](fs::path path, std::string error) { return Case{path.native(), std::move(error), false, ""}; };
  const Case cases[] = {
      allowed(copy, true, copy),
      allowed((runtime / "corvanith-doc-1-100" / ".." / "corvanith-doc-1-100" / "copy.txt"), true, copy),
      allowed((runtime / "corvanith-doc-1-100//copy.txt"), true, copy),
      allowed((temp / "link-to-copy-folder" / "copy.txt"), true, copy),
      allowed((runtime / "corvanith-doc-1-100" / "inner"), true, ""),  // a folder inside a copy folder
      refused((runtime / "corvanith-doc-1-100"), "not_allowed"),         // the copy folder itself
      refused((runtime / "loose.txt"), "not_allowed"),                   // directly in the runtime folder
      allowed((runtime / "deeper" / "corvanith-doc-" / "a.txt"), true, ""),
      refused((runtime / "Corvanith-doc-2-100" / "a.txt"), "not_allowed"),
      refused((temp / "runtime-sibling" / "corvanith-doc-3-100" / "a.txt"), "not_allowed"),
      refused((temp / "Downloads" / "corvanith-doc-4-100" / "a.txt"), "not_allowed"),
      allowed((temp / "Downloads" / "saved.txt"), false, ""),
      refused((temp / "Downloads" / "unsaved.txt"), "not_allowed"),
      // A link inside a copy folder resolves to where it points, which is no copy.
      refused((runtime / "corvanith-doc-1-100" / "link-out.txt"), "not_allowed"),
      refused((runtime / "corvanith-doc-1-100" / "missing.txt"), "No such file or directory (os error 2)"),
      refused("", "No such file or directory (os error 2)"),
      refused(copy + std::string(1, '\0') + "x", "Invalid argument (os error 22)"),
      refused("/", "not_allowed"),
      refused("/etc/passwd", "not_allowed"),
  };
  for (const auto& c : cases) {
    const auto result = authorize_document_path(c.path, saved, env);
    if (c.error.empty()) {
      // ASSERT leaves the test at once, so value() is not read from a failed result; the cases
      // after a failing one then do not run.
      ASSERT_TRUE(result.ok()) << c.path << ": " << result.error();
      EXPECT_EQ(result.value().is_copy, c.is_copy) << c.path;
      if (!c.canonical.empty()) {
        EXPECT_EQ(result.value().canonical_path.native(), c.canonical);
      }
    } else {
      ASSERT_FALSE(result.ok()) << c.path;
      EXPECT_EQ(result.error(), c.error) << c.path;
    }
  }
}

TEST_F(AuthorizePath, RelativePathIsResolvedFromTheCurrentFolder) {
  // The relative spelling goes through the process's current folder, which tests leave alone;
  // "/proc/self/cwd" names it without changing it.
  const fs::path cwd = fs::current_path();
  // fs::relative resolves links on both sides before comparing, so the result climbs with ".."
  // from the real current folder.
  const fs::path relative = fs::relative(runtime / "corvanith-doc-1-100" / "copy.txt", cwd);
  const auto result = authorize_document_path(relative.native(), saved, env);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().is_copy);
  EXPECT_TRUE(result.value().canonical_path.is_absolute());
}

// The same file is reported as a copy in the table above. Once it is also recorded as saved, the
// saved list takes precedence and is_copy turns false.
TEST_F(AuthorizePath, SavedDownloadWinsInsideACopyFolder) {
  const fs::path inside = fs::canonical(runtime / "corvanith-doc-1-100" / "copy.txt");
  saved.add(inside);
  const auto result = authorize_document_path(inside.native(), saved, env);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value().is_copy);
}

// The prefix is looked for only in folders below the runtime folder. If the runtime folder's own
// name counted, every file directly in it would be admitted.
TEST_F(AuthorizePath, RuntimeFolderNamedLikeACopyFolderDoesNotAdmitItsFiles) {
  const fs::path odd_runtime = temp / "corvanith-doc-runtime";
  fs::create_directories(odd_runtime);
  write_file(odd_runtime / "a.txt", "a");
  env.set("XDG_RUNTIME_DIR", odd_runtime.native());
  const auto result = authorize_document_path((odd_runtime / "a.txt").native(), saved, env);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "not_allowed");
}

// The requested file exists, so the error text can only come from resolving the runtime folder.
TEST_F(AuthorizePath, UnresolvableRuntimeFolderAnswersItsErrorText) {
  // XDG_RUNTIME_DIR missing, so TMPDIR is taken as written and does not exist either.
  env.set("XDG_RUNTIME_DIR", (temp / "gone").native());
  env.set("TMPDIR", (temp / "also-gone").native());
  const auto result = authorize_document_path((runtime / "corvanith-doc-1-100" / "copy.txt").native(), saved, env);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

TEST_F(AuthorizePath, AnotherOwnersCopyFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a folder owned by someone else needs root";
  const fs::path foreign = runtime / "corvanith-doc-9-100";
  fs::create_directories(foreign);
  write_file(foreign / "a.txt", "a");
  // Only the folder changes owner; the file inside still belongs to the test's user. The refusal
  // therefore depends on who owns the copy folder, since its name and place are otherwise
  // acceptable.
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  const auto result = authorize_document_path((foreign / "a.txt").native(), saved, env);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "not_allowed");
}

}  // namespace
