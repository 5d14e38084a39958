/*
 * Drives store_get, store_set and store_remove against a real file in a temporary folder and
 * checks the answers, the exact bytes on disk and the permission bits. Each fixture test gets its
 * own folder, a fake keyring and a Store aimed at a state.json whose parent folders do not exist
 * yet, so a test either plants something there first or lets the first write create it all. Later
 * tests break a save partway, by a blocked temporary path or by killing a child process before the
 * rename, and check that the old content survives. The last one shares a single Store between
 * threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include "store/store_commands.hpp"
#include "store/store_file.hpp"
#include "support/child_process.hpp"
#include "support/fake_secret_service.hpp"
#include "support/temp_folder.hpp"

namespace {

using corvanith::Json;
using corvanith::parse_json_strict;
using corvanith::store_remove;
using corvanith::store_set;
using corvanith::store::Store;
using corvanith::testing_support::FakeSecretService;
using corvanith::testing_support::mode_of;
using corvanith::testing_support::read_file;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;


// The answer of store_get: its object, or {"error": text}.
Json got(Store& store, const std::vector<std::string>& keys) {
  auto answer = corvanith::store_get(store, keys);
  return answer.ok() ? answer.value() : Json{{"error", answer.error()}};
}

// Throws on bad text, so a slip in a test's own literal fails that test at once instead of
// dereferencing an empty result.
Json json(const std::string& text) {
  auto value = parse_json_strict(text);
  if (!value) throw std::runtime_error("bad test JSON: " + text);
  return *value;
}

// Members are built in declaration order: folder needs temp, and store needs both folder and
// keyring, so they cannot be reordered freely.
struct StoreFixture : ::testing::Test {
  TempFolder temp;
  std::shared_ptr<FakeSecretService> keyring = std::make_shared<FakeSecretService>();
  std::filesystem::path folder = temp.path() / "config" / "org.corvanith.desktop";
  Store store{folder / "state.json", keyring};

  std::string file() const { return read_file(store.path); }
  void put_file(const std::string& bytes) {
    std::filesystem::create_directories(folder);
    write_file(store.path, bytes);
  }
};

// --- reading whatever stands in the file -------------------------------------------------------

struct ContentCase {
  const char* name;
  std::string content;  // "<missing>" leaves no file
  std::string get_answer;
};

// With depth 3 this gives {"a":[[]]}, one object and two arrays. depth must be at least 1, because
// depth - 1 becomes the repeat count of a string.
std::string nested_object(int depth) {
  // {"a": followed by depth-1 arrays: depth levels in all.
  return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

class StoreReads : public StoreFixture, public ::testing::WithParamInterface<ContentCase> {};

// Content that is missing or cannot be taken as a JSON object has to answer {} and not an error;
// got would turn an error into an object with an error member, which fails the comparison.
TEST_P(StoreReads, AnswersWhatTheFileHoldsAndRewritesOnlyGivenMembersAfterABadFile) {
  const auto& c = GetParam();
  if (c.content != "<missing>") put_file(c.content);
  EXPECT_EQ(corvanith::to_compact_json(got(store, {"a", "b"})), c.get_answer);

  // A file that read as empty is replaced by exactly what the next write gives.
  ASSERT_TRUE(store_set(store, json(R"({"x":1})")).ok());
  // Cases that read as real content keep their old members in the merged file, so for them only
  // the success of the write is checked.
  if (c.get_answer == "{}") {
    EXPECT_EQ(file(), R"({"x":1})");
  }
}

// The two depth cases stand on either side of the nesting limit: 127 levels are answered
// unchanged, 128 read as empty. A fault anywhere makes the whole file count as empty, so
// trailing_text does not salvage its valid first object. surrounding_whitespace stores b before a
// and expects a first, which also shows that answers are sorted.
INSTANTIATE_TEST_SUITE_P(
    FileContents, StoreReads,
    ::testing::Values(ContentCase{"missing", "<missing>", "{}"}, ContentCase{"empty", "", "{}"},
                      ContentCase{"whitespace_only", " \n", "{}"},
                      ContentCase{"byte_order_mark", "\xEF\xBB\xBF{\"a\":1}", "{}"},
                      ContentCase{"array", "[1,2]", "{}"}, ContentCase{"null", "null", "{}"},
                      ContentCase{"string", "\"a\"", "{}"}, ContentCase{"number", "7", "{}"},
                      ContentCase{"not_json", "a: 1", "{}"}, ContentCase{"trailing_text", "{\"a\":1} x", "{}"},
                      ContentCase{"truncated", "{\"a\":1", "{}"},
                      ContentCase{"invalid_utf8", "{\"a\":\"\xC3\x28\"}", "{}"},
                      ContentCase{"lone_surrogate", "{\"a\":\"\\ud800\"}", "{}"},
                      ContentCase{"surrounding_whitespace", " \t{\"b\":true,\"a\":1}\r\n", "{\"a\":1,\"b\":true}"},
                      ContentCase{"depth_at_limit", nested_object(127), nested_object(127)},
                      ContentCase{"depth_past_limit", nested_object(128), "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, FifoInPlaceOfTheFileReadsAsEmptyWithoutBlocking) {
  std::filesystem::create_directories(folder);
  // Opening a FIFO for reading normally blocks until a writer appears, and there is none here, so
  // a store that simply opened the path would hang.
  ASSERT_EQ(::mkfifo(store.path.c_str(), 0600), 0);
  EXPECT_EQ(got(store, {"a"}), Json::object());
}

// Loading and saving are checked in turn. The load must not follow the link, so nativeHost is
// absent although the target holds it, and the path is reported on standard error. The save must
// put a regular file where the link stood, holding only the new member, and leave the target's
// bytes alone.
TEST_F(StoreFixture, LinkInPlaceOfTheFileIsNeitherReadNorWrittenThrough) {
  // A planted link must not switch on the browser registration, nor receive our settings.
  const auto planted = temp.path() / "planted.json";
  write_file(planted, R"({"nativeHost":true})");
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(planted, store.path);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(got(store, {"nativeHost"}), Json::object());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string(corvanith::store::store_link_error_prefix) + store.path.string() + "\n");

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(store_set(store, json(R"({"x":1})")).ok());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(planted), R"({"nativeHost":true})");
  EXPECT_FALSE(std::filesystem::is_symlink(store.path));
  EXPECT_EQ(file(), R"({"x":1})");
  EXPECT_EQ(mode_of(store.path), 0600u);
}

TEST_F(StoreFixture, FileOpenToOthersIsNarrowedWhenLoaded) {
  struct Case {
    unsigned found;
    // Only the group and other bits go: 0644 becomes 0600, while 0400 stays 0400 and does not gain
    // write permission.
    unsigned after;
  } cases[] = {{0644, 0600}, {0666, 0600}, {0640, 0600}, {0604, 0600}, {0600, 0600}, {0400, 0400}};
  for (const auto& c : cases) {
    put_file(R"({"a":1})");
    std::filesystem::permissions(store.path, std::filesystem::perms(c.found));
    EXPECT_EQ(corvanith::to_compact_json(got(store, {"a"})), R"({"a":1})") << std::oct << c.found;
    EXPECT_EQ(mode_of(store.path), c.after) << std::oct << c.found;
    // Puts owner write back, so a read-only case can stand anywhere in the table without stopping
    // the next put_file.
    std::filesystem::permissions(store.path, std::filesystem::perms(0600));
  }
}

// --- what is written ----------------------------------------------------------------------------

TEST_F(StoreFixture, GetAnswersListedPresentKeysOnceInByteOrder) {
  // A stored null counts as present, so c comes back as null, while zz, which was not set, is left
  // out without an error. An empty key list answers an empty object, not the whole store.
  ASSERT_TRUE(store_set(store, json(R"({"b":1,"a":{"k":[1,"x"]},"c":null})")).ok());
  EXPECT_EQ(got(store, {}), Json::object());
  EXPECT_EQ(corvanith::to_compact_json(got(store, {"a", "a"})), R"({"a":{"k":[1,"x"]}})");
  EXPECT_EQ(corvanith::to_compact_json(got(store, {"zz", "c", "b"})), R"({"b":1,"c":null})");
}

TEST_F(StoreFixture, FirstSetCreatesPrivateFoldersAndAPrivateCompactSortedFile) {
  ::umask(022);
  // With umask 022 a plain creation would typically give 0755 folders and a 0644 file, so the
  // modes below show that the store asks for narrower ones itself.
  ASSERT_TRUE(store_set(store, json(R"({"b": 1, "a": 2})")).ok());
  EXPECT_EQ(file(), R"({"a":2,"b":1})");
  EXPECT_EQ(mode_of(store.path), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder.parent_path()), 0700u);
  EXPECT_FALSE(std::filesystem::exists(corvanith::store::temporary_path_for(store.path)));
}

TEST_F(StoreFixture, KeysAreSortedAtEveryLevelAndValuesKeptAsGiven) {
  ASSERT_TRUE(store_set(store, json(R"({"z": {"y": 1, "x": 2, "w": [{"b": 0, "a": 0}]}})")).ok());
  ASSERT_TRUE(store_set(store, json(
      R"({"n": [18446744073709551615, -9223372036854775808, 1.5, 0.1, 1e300, -0], "s": "q\"b\\/\u0001\b\t\n\f\r\u001f\u00e9\ud83d\udd11", "\u00e9": 1, "B": 2})")).ok());
  EXPECT_EQ(file(),
            "{\"B\":2,"
            "\"n\":[18446744073709551615,-9223372036854775808,1.5,0.1,1e+300,0],"
            "\"s\":\"q\\\"b\\\\/\\u0001\\b\\t\\n\\f\\r\\u001f\xC3\xA9\xF0\x9F\x94\x91\","
            "\"z\":{\"w\":[{\"a\":0,\"b\":0}],\"x\":2,\"y\":1},"
            "\"\xC3\xA9\":1}");
}

TEST_F(StoreFixture, SetReplacesAndARepeatedRequestKeyKeepsTheLaterValue) {
  // other is here to show that the next set merges into the file and does not replace it whole.
  ASSERT_TRUE(store_set(store, json(R"({"k":1,"other":true})")).ok());
  ASSERT_TRUE(store_set(store, json(R"({"k":2,"k":3})")).ok());
  EXPECT_EQ(file(), R"({"k":3,"other":true})");
}

TEST_F(StoreFixture, RemoveWritesEvenWhenNothingWasThere) {
  // With no file and no folder yet, the remove still goes through a full save, which creates the
  // folder and leaves an empty object.
  ASSERT_TRUE(store_remove(store, {"absent"}).ok());
  EXPECT_EQ(file(), "{}");
  EXPECT_EQ(mode_of(folder), 0700u);

  ASSERT_TRUE(store_set(store, json(R"({"a":1,"b":2,"c":3})")).ok());
  // A key listed twice and a key that is not stored are both passed over without an error.
  ASSERT_TRUE(store_remove(store, {"a", "c", "a", "missing"}).ok());
  EXPECT_EQ(file(), R"({"b":2})");
}

// The refusal has to come before anything is saved, hence the check that no file appeared.
TEST_F(StoreFixture, SetRefusesItemsThatAreNotAnObject) {
  const auto answer = store_set(store, json("[1]"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "bad_request");
  EXPECT_FALSE(std::filesystem::exists(store.path));
}

// --- failed saves --------------------------------------------------------------------------------

TEST_F(StoreFixture, FailedSaveAnswersTheSystemErrorAndLeavesTheOldFileWhole) {
  ASSERT_TRUE(store_set(store, json(R"({"old":"value"})")).ok());
  const std::string before = file();
  // A folder where the temporary file must go cannot be replaced by it (fails as root too).
  const auto temporary = corvanith::store::temporary_path_for(store.path);
  // The inner folder keeps the temporary path from being cleared by a plain unlink or rmdir.
  std::filesystem::create_directories(temporary / "inside");

  const auto answer = store_set(store, json(R"({"new":1})"));
  ASSERT_FALSE(answer.ok());
  // The answer is the system's message with its errno value, here EISDIR, which is 21 on Linux.
  EXPECT_EQ(answer.error(), "Is a directory (os error 21)");
  EXPECT_EQ(file(), before);
  // The same Store object must not answer the unsaved member either, so a failed save may not
  // leave new values behind in memory.
  EXPECT_EQ(corvanith::to_compact_json(got(store, {"old", "new"})), R"({"old":"value"})");
}

TEST_F(StoreFixture, FolderThatCannotBeCreatedAnswersTheSystemError) {
  std::filesystem::create_directories(folder.parent_path());
  // A regular file stands where the last folder belongs, so making the folder fails with ENOTDIR.
  // The remove reports it because it saves just as a set does.
  write_file(folder, "a file where the folder belongs");
  const auto answer = store_remove(store, {"x"});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Not a directory (os error 20)");
  EXPECT_EQ(read_file(folder), "a file where the folder belongs");
}

TEST_F(StoreFixture, StaleTemporaryFileIsReplacedNotWrittenThrough) {
  ASSERT_TRUE(store_set(store, json(R"({"a":1})")).ok());
  const auto temporary = corvanith::store::temporary_path_for(store.path);
  // A leftover readable by others, then a link pointing outside: neither may shape the result.
  write_file(temporary, "leftover");
  std::filesystem::permissions(temporary, std::filesystem::perms(0644));
  // Had the leftover been reused, its 0644 mode would have travelled with the rename to the real
  // file.
  ASSERT_TRUE(store_set(store, json(R"({"b":2})")).ok());
  EXPECT_EQ(mode_of(store.path), 0600u);

  const auto outside = temp.path() / "outside.txt";
  write_file(outside, "untouched");
  std::filesystem::create_symlink(outside, temporary);
  // Opening through the link would write into outside.txt, and renaming the link itself would
  // leave store.path as a link. The checks below rule out both.
  ASSERT_TRUE(store_set(store, json(R"({"c":3})")).ok());
  EXPECT_EQ(read_file(outside), "untouched");
  EXPECT_EQ(file(), R"({"a":1,"b":2,"c":3})");
  EXPECT_FALSE(std::filesystem::is_symlink(store.path));
}

// --- a writer killed between the temporary file and the rename ---------------------------------

int stop_before_rename() {
  auto keyring = std::make_shared<FakeSecretService>();
  Store store(std::getenv("CORVANITH_TEST_STORE"), keyring);
  // The hook runs once the temporary file is there and the rename is still to come. It reports
  // that point and then holds the process, so the parent can kill it at a known step instead of
  // relying on timing.
  store.before_rename = [] {
    std::puts("ready");
    // Standard output is buffered in blocks when it is not a terminal, so without the flush the
    // parent could wait for a line that stays in this process.
    std::fflush(stdout);
    // pause returns after a handled signal, so the loop is what keeps the process from going on to
    // the rename.
    for (;;) ::pause();
  };
  (void)store_set(store, Json{{"big", std::string(1 << 20, 'x')}});
  return 3;  // never reached: the parent kills this process first
}
// As the initialiser of a namespace-scope constant, this call is made during start-up, ahead of
// the tests. The role name must match the one passed to Child::role below.
const bool stop_before_rename_role = corvanith::testing_support::run_role_if_asked("store-stop-before-rename", stop_before_rename);

TEST_F(StoreFixture, WriterKilledBeforeTheRenameLeavesTheOldFileReadable) {
  ASSERT_TRUE(store_set(store, json(R"({"old":1})")).ok());
  auto child = corvanith::testing_support::Child::role("store-stop-before-rename",
                                                       {{"CORVANITH_TEST_STORE", store.path.string()}});
  ASSERT_EQ(child.read_line(), "ready");
  // SIGKILL cannot be caught, so no clean-up runs in the child and its temporary file stays
  // behind.
  child.signal(SIGKILL);
  const int status = child.wait();
  // A normal exit would mean the hook had not held the child, and the checks below would then
  // prove nothing about an interrupted save.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  const auto temporary = corvanith::store::temporary_path_for(store.path);
  EXPECT_TRUE(std::filesystem::exists(temporary));
  EXPECT_EQ(file(), R"({"old":1})");
  EXPECT_EQ(corvanith::to_compact_json(got(store, {"old", "big"})), R"({"old":1})");
  // What the dead writer left must not block a later save: this one succeeds, merges with the old
  // member and clears the abandoned temporary file.
  ASSERT_TRUE(store_set(store, json(R"({"after":2})")).ok());
  EXPECT_EQ(file(), R"({"after":2,"old":1})");
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

// --- the lock ---------------------------------------------------------------------------------------

TEST_F(StoreFixture, ConcurrentWritersLoseNoMember) {
  // A set merges its member into what the file already holds. Without a lock around reading and
  // writing, two threads could start from the same content and the later rename would drop the
  // other one's member.
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        (void)store_set(store, Json{{"k" + std::to_string(t) + "_" + std::to_string(i), i}});
      }
    });
  }
  for (auto& w : writers) w.join();
  // Four threads with ten distinct names each, k0_0 to k3_9, make 40. The answers of store_set are
  // ignored above, so a failed set also shows up here, as a lower count.
  EXPECT_EQ(parse_json_strict(file())->size(), 40u);
}

}  // namespace
