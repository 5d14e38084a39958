/*
 * Runs the document read and stat commands against real files in temporary folders and checks the
 * answer each gives through its sink. The fixture wraps both commands in synchronous helpers, so a
 * test passes a path and gets back bytes, a JSON value or an error text. Both commands consult the
 * fixture's shared set of saved documents, so adding a path there changes what later calls may
 * reach. The conversion of size and time to JSON is also tested by itself, without a file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "documents/read_document.hpp"
#include "documents/stat_document.hpp"
#include "support/document_fixture.hpp"

namespace {

using namespace corvanith;
using corvanith::documents::CommandAnswer;
using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
namespace fs = std::filesystem;

class ReadAndStat : public testing_support::DocumentTest {
 protected:
  void SetUp() override {
    fs::create_directories(folder / "inner");
    fs::create_directories(temp / "Downloads");
  }

  // The command reports through the sink it is given rather than by returning; answer_of supplies
  // the runner and the sink and hands back the answer. The lambda borrows path, which is fine
  // because the answer is in hand before this call returns.
  CommandAnswer read(const std::string& path) {
    return testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
      documents::read_document(path, saved, env, runner, std::move(sink));
    });
  }
  // native() passes the path's own characters on without any conversion.
  CommandAnswer read(const fs::path& path) { return read(path.native()); }
  CommandAnswer stat(const std::string& path) {
    return testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
      documents::stat_document(path, saved, env, runner, std::move(sink));
    });
  }
  CommandAnswer stat(const fs::path& path) { return stat(path.native()); }

  // Initialized after the base class is built and before SetUp runs, so SetUp can already create
  // folders beneath it.
  const fs::path folder = copy_folder;
};

TEST_F(ReadAndStat, ReadsBytesUnchanged) {
  // The explicit length keeps the zero bytes in the string. Built from the bare literal, it would
  // end at the first zero, after four bytes, and the test would no longer cover binary content.
  const std::string binary("PK\x03\x04\x00\xFF\xFE\x00 [1,2,3]", 15);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"empty.txt", ""}, {"numbers.json", "[1,2,3]"}, {"binary.docx", binary}};
  for (const auto& c : cases) {
    write_file(folder / c.name, c.bytes);
    const CommandAnswer answer = read(folder / c.name);
    EXPECT_TRUE(answer.is_bytes()) << c.name;
    EXPECT_EQ(testing_support::payload(answer), c.bytes) << c.name;
  }
  // A saved download reads the same way; one this run did not save does not.
  write_file(temp / "Downloads" / "saved.pdf", "saved");
  write_file(temp / "Downloads" / "other.pdf", "other");
  // The set holds canonical paths, so the path is resolved before it is added. The grant covers
  // this one file: other.pdf beside it stays refused.
  saved.add(fs::canonical(temp / "Downloads" / "saved.pdf"));
  EXPECT_EQ(testing_support::payload(read(temp / "Downloads" / "saved.pdf")), "saved");
  EXPECT_EQ(read(temp / "Downloads" / "other.pdf").error_text(), "not_allowed");
}

TEST_F(ReadAndStat, ReadFailures) {
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // so here. The read has to notice that this is not a regular file and answer with an error
  // instead.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read(folder / "pipe").error_text(), "Invalid argument (os error 22)");  // never waits for a writer
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(read(folder / "inner").error_text(), "Is a directory (os error 21)");
  EXPECT_EQ(read(folder / "missing").error_text(), "No such file or directory (os error 2)");
  // The same path answers "No such file" while nothing is there and "not_allowed" once the file
  // exists, so the path is looked up before the permission check decides.
  EXPECT_EQ(read(runtime / "loose").error_text(), "No such file or directory (os error 2)");
  write_file(runtime / "loose", "x");
  EXPECT_EQ(read(runtime / "loose").error_text(), "not_allowed");
}

// The dispatcher hands over any text as the path (its type is all it checks); a text that names no
// file we may read is an error, never a read of something else.
TEST_F(ReadAndStat, UnusablePathTextsAreRefused) {
  write_file(folder / "copy.txt", "secret");
  // The second text is "copy.txt", a zero byte (nine bytes together) and then the full path of a
  // readable file. Code that treated it as a C string would see just the first eight characters.
  // The third is relative, and must not be resolved against a folder that happens to hold that
  // name.
  const std::string texts[] = {"", std::string("copy.txt\0", 9) + (folder / "copy.txt").native(), "copy.txt",
                               (folder / "missing.txt").native()};
  for (const std::string& text : texts) {
    const CommandAnswer read_answer = read(text);
    EXPECT_TRUE(read_answer.is_error()) << text << " read as " << testing_support::payload(read_answer);
    EXPECT_FALSE(read_answer.error_text().empty());
    const CommandAnswer stat_answer = stat(text);
    EXPECT_TRUE(stat_answer.is_error()) << text << " stated as " << testing_support::payload(stat_answer);
    EXPECT_FALSE(stat_answer.error_text().empty());
  }
}

// The time is seconds times 1000 plus the nanoseconds cut down to whole milliseconds: 1 s and
// 500,000,000 ns give 1500, while 999,900 ns give 0. Second -1 with 999,999,999 ns is one
// nanosecond before 1970 and is reported as 0. The largest 64-bit size must print in full, without
// turning negative or being rounded.
TEST(DocumentStatJson, SizeAndWholeMillisecondsNoneBefore1970) {
  struct Case {
    std::uint64_t size;
    std::int64_t seconds;
    std::int64_t nanoseconds;
    const char* json;
  };
  const Case cases[] = {
      {1234, 1, 500'000'000, "[1234,1500]"},
      {0, 0, 0, "[0,0]"},
      {0, 0, 999'900, "[0,0]"},  // 9,999 ticks of 100 ns above 1970
      {0, 0, 1'000'000, "[0,1]"},
      {7, -1, 999'999'999, "[7,0]"},
      {18446744073709551615u, 1'700'000'000, 123'456'789, "[18446744073709551615,1700000000123]"},
  };
  for (const auto& c : cases) EXPECT_EQ(documents::document_stat_json(c.size, c.seconds, c.nanoseconds), c.json);
}

TEST_F(ReadAndStat, StatReportsSizeAndTime) {
  write_file(folder / "doc.txt", std::string(1234, 'x'));
  using std::chrono::milliseconds;
  // The file clock may count from another epoch than the system clock, so the time is converted
  // with from_sys. An exact 1500 ms makes the whole answer predictable.
  fs::last_write_time(folder / "doc.txt",
                      std::chrono::file_clock::from_sys(std::chrono::sys_time<milliseconds>(milliseconds(1500))));
  const CommandAnswer answer = stat(folder / "doc.txt");
  EXPECT_TRUE(answer.is_value());
  EXPECT_EQ(testing_support::payload(answer), "[1234,1500]");
  EXPECT_EQ(testing_support::payload(stat(folder / "doc.txt")), testing_support::payload(answer));  // nothing changed, same answer
  fs::last_write_time(folder / "doc.txt",
                      std::chrono::file_clock::from_sys(std::chrono::sys_time<milliseconds>(milliseconds(-5000))));
  EXPECT_EQ(testing_support::payload(stat(folder / "doc.txt")), "[1234,0]");  // before 1970

  write_file(folder / "empty.txt", "");
  // The file's time is the moment of the test, so the comparison stops after the size.
  EXPECT_EQ(testing_support::payload(stat(folder / "empty.txt")).substr(0, 3), "[0,");
  EXPECT_EQ(stat(runtime / "nothing").error_text(), "No such file or directory (os error 2)");
  write_file(temp / "Downloads" / "x", "");
  EXPECT_EQ(stat(temp / "Downloads" / "x").error_text(), "not_allowed");
}

}  // namespace
