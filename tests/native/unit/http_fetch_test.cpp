// The pages' HTTP fetch against loopback servers: scope, cookies, bodies, redirects, time-outs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "shell/fetch/fetch_service.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_folder.hpp"

namespace corvanith::fetch {
namespace {

using namespace std::chrono_literals;

struct Outcome {
  Result<Json> head = fail("not sent");
  Bytes body;
};

class FetchTest : public ::testing::Test {
 protected:
  std::shared_ptr<FetchService> service(TransferOptions options = {}) {
    auto made = make_fetch_service(folder_, std::move(options));
    EXPECT_TRUE(made) << (made ? "" : made.error());
    return made ? made.value() : nullptr;
  }

  static Outcome run(FetchService& service, Json args, std::optional<Bytes> body = std::nullopt) {
    Outcome outcome;
    auto rid = service.open(args);
    if (!rid) {
      outcome.head = fail(rid.error());
      return outcome;
    }
    std::promise<Result<Json>> sent;
    service.send(rid.value(), std::move(body), [&sent](Result<Json> head) { sent.set_value(std::move(head)); });
    outcome.head = sent.get_future().get();
    if (outcome.head) {
      auto read = service.take_body(rid.value());
      EXPECT_TRUE(read);
      if (read) outcome.body = std::move(read).value();
    }
    return outcome;
  }

  static Json get(const std::string& url, const std::string& credentials = "omit", Json headers = Json::array()) {
    return Json{{"url", url}, {"method", "GET"}, {"headers", std::move(headers)}, {"credentials", credentials}};
  }

  static Json body_json(const Outcome& outcome) {
    return Json::parse(std::string(outcome.body.begin(), outcome.body.end()));
  }

  static Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 256);
    return bytes;
  }

  corvanith::testing_support::TempFolder temp_;
  const std::filesystem::path folder_ = temp_.path();
};

TEST(FetchScope, TableOfAddresses) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://sync.corvanith.org/api/me", true},
      {"https://10.0.0.1:8443/", true},
      {"HTTPS://Example.COM/", true},
      {"http://localhost/", true},
      {"http://localhost:8080/api", true},
      {"http://LOCALHOST:1/", true},
      {"http://127.0.0.1/", true},
      {"http://127.0.0.1:65535/x?y#z", true},
      {"http://example.com/", false},
      {"http://192.168.1.10/", false},
      {"http://localhost.evil.com/", false},
      {"http://localhost@evil.com/", false},
      {"http://127.0.0.1@evil.com/", false},
      {"http://127.0.0.1.nip.io/", false},
      {"http://[::1]/", false},
      {"https://user:pass@example.com/", false},
      {"file:///etc/passwd", false},
      {"ftp://localhost/", false},
      {"ws://localhost/", false},
      {"data:text/plain,hi", false},
      {"localhost/path", false},
      {"http://local\nhost/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_fetch_url(c.url);
    EXPECT_EQ(parsed && in_fetch_scope(parsed.value()), c.allowed) << c.url;
  }
}

TEST(FetchScope, CheckedHostIsTheHostConnectedTo) {
  auto parsed = parse_fetch_url("http://localhost@evil.com:81/");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed.value().host, "evil.com");
  EXPECT_EQ(parsed.value().port, 81);
  auto relative = resolve_fetch_url(parse_fetch_url("http://127.0.0.1:5/a/b").value(), "../c?d");
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative.value().text, "http://127.0.0.1:5/c?d");
}

TEST_F(FetchTest, OutOfScopeIsRefusedBeforeAnythingIsSent) {
  auto fetch = service();
  auto rid = fetch->open(get("http://example.com/"));
  ASSERT_FALSE(rid);
  EXPECT_EQ(rid.error(), out_of_scope_error);
  EXPECT_EQ(fetch->open_count(), 0u);
}

TEST_F(FetchTest, CookiesAreKeptSentOnlyWithIncludeAndSurviveARestart) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  {
    auto fetch = service();
    auto set = run(*fetch, get(base + "/set-cookie", "include"));
    ASSERT_TRUE(set.head) << set.head.error();
    for (const auto& header : set.head.value()["headers"]) EXPECT_NE(header[0], "set-cookie");

    auto included = run(*fetch, get(base + "/echo", "include"));
    ASSERT_TRUE(included.head);
    EXPECT_EQ(body_json(included)["headers"].value("cookie", ""), "sid=s3cret");

    for (const char* mode : {"omit", "same-origin"}) {
      auto without = run(*fetch, get(base + "/echo", mode));
      ASSERT_TRUE(without.head);
      EXPECT_FALSE(body_json(without)["headers"].contains("cookie")) << mode;
    }
  }
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / ".cookies").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto restarted = service();
  auto after = run(*restarted, get(base + "/echo", "include"));
  ASSERT_TRUE(after.head);
  EXPECT_EQ(body_json(after)["headers"].value("cookie", ""), "sid=s3cret");
}

TEST_F(FetchTest, CookiesFromRequestsWithoutIncludeAreNotKept) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  const std::string base = "http://localhost:" + std::to_string(server.port());
  auto fetch = service();
  ASSERT_TRUE(run(*fetch, get(base + "/set-cookie", "omit")).head);
  auto later = run(*fetch, get(base + "/echo", "include"));
  ASSERT_TRUE(later.head);
  EXPECT_FALSE(body_json(later)["headers"].contains("cookie"));
}

TEST_F(FetchTest, HttpsWithTheTestCertificateCarriesFourMebibytesBothWays) {
  testing::LoopbackServer server(folder_);
  ASSERT_TRUE(server.running());
  TransferOptions options;
  options.ca_file = server.certificate();
  auto fetch = service(options);
  for (const std::string host : {"localhost", "127.0.0.1"}) {
    const std::string base = "https://" + host + ":" + std::to_string(server.port());
    const Bytes sent = pattern(4 * 1024 * 1024);
    auto mirrored = run(*fetch,
                        Json{{"url", base + "/mirror"},
                             {"method", "post"},
                             {"headers", Json::array({Json::array({"Content-Type", "application/octet-stream"})})},
                             {"credentials", "omit"}},
                        sent);
    ASSERT_TRUE(mirrored.head) << mirrored.head.error();
    EXPECT_EQ(mirrored.head.value()["status"], 200);
    EXPECT_TRUE(mirrored.body == sent) << host;

    auto big = run(*fetch, get(base + "/big?size=4194304"));
    ASSERT_TRUE(big.head);
    EXPECT_TRUE(big.body == pattern(4194304)) << host;
  }
}

TEST_F(FetchTest, HttpsRefusesACertificateTheSystemDoesNotTrust) {
  testing::LoopbackServer server(folder_);
  ASSERT_TRUE(server.running());
  auto fetch = service();
  auto refused = run(*fetch, get("https://localhost:" + std::to_string(server.port()) + "/echo"));
  EXPECT_FALSE(refused.head);
}

TEST_F(FetchTest, NoContentHasAnEmptyBody) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  auto fetch = service();
  auto answer = run(*fetch, get("http://127.0.0.1:" + std::to_string(server.port()) + "/no-content"));
  ASSERT_TRUE(answer.head);
  EXPECT_EQ(answer.head.value()["status"], 204);
  EXPECT_TRUE(answer.body.empty());
}

TEST_F(FetchTest, RedirectOutOfScopeIsRefused) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  auto fetch = service();
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  for (const char* target : {"http://192.0.2.1/", "file:///etc/passwd", "http://localhost@192.0.2.1/"}) {
    auto answer = run(*fetch, get(base + "/redirect?to=" + target));
    ASSERT_FALSE(answer.head) << target;
    EXPECT_EQ(answer.head.error(), out_of_scope_error);
  }
}

TEST_F(FetchTest, RedirectKeepsAuthorizationOnlyWithinTheOrigin) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  auto fetch = service();
  const std::string port = std::to_string(server.port());
  const Json auth = Json::array({Json::array({"Authorization", "Bearer t0ken"})});

  auto same = run(*fetch, get("http://127.0.0.1:" + port + "/redirect?to=/echo", "omit", auth));
  ASSERT_TRUE(same.head);
  EXPECT_TRUE(same.head.value()["redirected"]);
  EXPECT_EQ(body_json(same)["headers"].value("authorization", ""), "Bearer t0ken");

  auto other = run(*fetch, get("http://127.0.0.1:" + port + "/redirect?to=http://localhost:" + port + "/echo", "omit", auth));
  ASSERT_TRUE(other.head);
  EXPECT_EQ(other.head.value()["url"], "http://localhost:" + port + "/echo");
  EXPECT_FALSE(body_json(other)["headers"].contains("authorization"));
}

TEST_F(FetchTest, SeeOtherTurnsAPostIntoAGetWithoutBody) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  auto fetch = service();
  auto answer = run(*fetch,
                    Json{{"url", "http://127.0.0.1:" + std::to_string(server.port()) + "/redirect?code=303&to=/echo"},
                         {"method", "POST"},
                         {"credentials", "omit"}},
                    Bytes{1, 2, 3});
  ASSERT_TRUE(answer.head);
  EXPECT_EQ(body_json(answer)["method"], "GET");
  EXPECT_EQ(body_json(answer)["size"], 0);
}

TEST_F(FetchTest, AServerThatNeverAnswersEndsAsAFailureWithinTheTimeOut) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  TransferOptions options;
  options.stall_time = 1s;
  auto fetch = service(options);
  const auto start = std::chrono::steady_clock::now();
  auto answer = run(*fetch, get("http://127.0.0.1:" + std::to_string(server.port()) + "/hang"));
  EXPECT_FALSE(answer.head);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(fetch->open_count(), 0u);
}

TEST_F(FetchTest, CancelStopsARequestInFlight) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  auto fetch = service();
  auto rid = fetch->open(get("http://127.0.0.1:" + std::to_string(server.port()) + "/hang"));
  ASSERT_TRUE(rid);
  std::promise<Result<Json>> sent;
  fetch->send(rid.value(), std::nullopt, [&sent](Result<Json> head) { sent.set_value(std::move(head)); });
  std::this_thread::sleep_for(200ms);
  fetch->cancel(rid.value());
  auto future = sent.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  auto head = future.get();
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error(), cancelled_error);
}

TEST_F(FetchTest, PageHeadersAreCheckedAndBrowserOwnedOnesDropped) {
  testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  auto fetch = service();
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/echo";
  EXPECT_FALSE(fetch->open(get(url, "omit", Json::array({Json::array({"x-a", "b\r\nInjected: 1"})}))));
  EXPECT_FALSE(fetch->open(get(url, "omit", Json::array({Json::array({"bad name", "v"})}))));
  EXPECT_FALSE(fetch->open(Json{{"url", url}, {"method", "TRACE"}}));
  auto answer = run(*fetch, get(url, "omit",
                                Json::array({Json::array({"Cookie", "forged=1"}), Json::array({"Host", "evil.com"}),
                                             Json::array({"X-Kept", "yes"})})));
  ASSERT_TRUE(answer.head);
  const Json seen = body_json(answer)["headers"];
  EXPECT_FALSE(seen.contains("cookie"));
  EXPECT_EQ(seen.value("host", ""), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(seen.value("x-kept", ""), "yes");
}

}  // namespace
}  // namespace corvanith::fetch
