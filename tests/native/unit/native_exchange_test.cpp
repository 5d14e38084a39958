// The native-ask exchange and native_answer: ids, the 10-second wait (on a clock the test moves,
// and once for real), late, duplicate and early answers, and no pending entry left behind.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
#include <thread>

#include "browser_bridge/connection.hpp"
#include "browser_bridge/native_answer.hpp"
#include "browser_bridge/native_ask.hpp"
#include "support/native_bridge_support.hpp"

namespace {

using namespace bridge_test;
using corvanith::native::exchange_native_ask;
using corvanith::native::native_answer;
using corvanith::native::NativeContext;
using corvanith::native::Waiting;

// Puts requests through exchange_native_ask with a fake main window, and mostly on a clock that
// moves only when the test advances it. The window and the exchange share one Waiting table, in
// which an id is pending from before the emit until an answer, a failed emit or the deadline takes
// it out. A test that has to act during the wait runs the exchange on a second thread through
// ask(), waits until the clock reports a waiter, and only then answers or advances. Two tests near
// the end use the answer channel alone, without a window.
const Json locked = Json{{"error", "locked"}, {"ok", false}};

// The context points at this object's own clock and ask() captures this, so a Bench must stay in
// place and outlive the futures it gave out. waiting stands above window because the constructor
// passes it on.
struct Bench {
  std::shared_ptr<Waiting> waiting = std::make_shared<Waiting>();
  FakeClock clock;
  std::shared_ptr<FakeMainWindow> window;
  NativeContext context;

  // Without an answer function the window stays silent, so a request ends only through
  // native_answer, a failed emit or the deadline.
  explicit Bench(FakeMainWindow::AnswerFor answer = {}) : window(std::make_shared<FakeMainWindow>(waiting, std::move(answer))) {
    context = NativeContext{window, waiting, &clock};
  }
  // The async policy forces a thread of its own. A deferred call would not start before get(), and
  // a test waiting for its clock waiter would wait in vain.
  std::future<Json> ask(Json msg) {
    return std::async(std::launch::async, [this, msg] { return exchange_native_ask(context, msg); });
  }
};

// Waits 50 ms of real time, whatever the fake clock says, to give a wrongly woken thread the
// chance to finish.
bool still_running(std::future<Json>& reply) { return reply.wait_for(50ms) == std::future_status::timeout; }

// Ids are given out after parsing: the line that is not JSON takes none, so the third line gets id
// 2 and not 3. The handler can run on this thread because the short line already lies in the
// socket buffer.
TEST(NativeExchange, IdsStartAtOneAndRefusedLinesTakeNone) {
  Bench bench(FakeMainWindow::echo);
  auto connect_and_send = [&](const std::string& line) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    UniqueFd client(ends[0]);
    send_all(client.get(), line);
    handle_native_connection(std::make_shared<const NativeContext>(bench.context), UniqueFd(ends[1]));
    return read_to_end(client.get());
  };
  connect_and_send("{\"n\":1}\n");
  connect_and_send("not json\n");
  connect_and_send("[2]\n");
  const auto asks = bench.window->asks();
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0].id, 1u);
  EXPECT_EQ(asks[1].id, 2u);
  EXPECT_EQ(bench.window->labels(), (std::vector<std::string>{"main native-ask", "main native-ask"}));
}

// Unchanged means the values. Object members are kept sorted by key, so "a" comes out before "z"
// although it was sent after it.
TEST(NativeExchange, PayloadIsIdThenMsgUnchanged) {
  Bench bench(FakeMainWindow::echo);
  Json seen;
  bench.window->on_emit = [&](const Json& payload) { seen = payload; };
  exchange_native_ask(bench.context, Json::parse(R"({"z":[1,2.5,"x"],"a":null})"));
  EXPECT_EQ(corvanith::to_compact_json(seen), R"({"id":1,"msg":{"a":null,"z":[1,2.5,"x"]}})");
}

// With the request at t, the emit moves the clock to t+3s and the deadline is t+13s. One
// nanosecond before that the request still waits; at t+13s exactly it gives up.
TEST(NativeExchange, NoAnswerGivesLockedExactlyTenSecondsAfterTheEmitReturned) {
  Bench bench;
  // A slow emit: the deadline counts from its end, not from the request.
  bench.window->on_emit = [&](const Json&) { bench.clock.advance(3s); };
  const auto started = bench.clock.now();
  auto reply = bench.ask(Json::object());
  // The clock may be moved only once the other thread is waiting; an earlier advance would shift
  // the deadline computed from it.
  ASSERT_TRUE(bench.clock.wait_for_waiters(1));
  EXPECT_EQ(bench.clock.deadlines().at(0), started + 3s + 10s);
  EXPECT_TRUE(bench.waiting->is_pending(1));

  bench.clock.advance(10s - 1ns);
  EXPECT_TRUE(still_running(reply));
  bench.clock.advance(1ns);
  EXPECT_EQ(reply.get(), locked);
  EXPECT_EQ(bench.waiting->pending_count(), 0u);
}

TEST(NativeExchange, FailedEmitGivesLockedWithoutWaiting) {
  Bench bench;
  bench.window->fail_emit = true;
  // The fake clock never moves: a wait here would never end.
  EXPECT_EQ(exchange_native_ask(bench.context, Json::object()), locked);
  EXPECT_TRUE(bench.clock.deadlines().empty());
  EXPECT_EQ(bench.waiting->pending_count(), 0u);
}

// An exception from the window must not reach the caller, and the entry made before the emit has
// to be removed on this path too.
TEST(NativeExchange, ThrowingEmitCountsAsFailedAndLeavesNoEntry) {
  Bench bench;
  bench.window->on_emit = [](const Json&) { throw std::runtime_error("window gone"); };
  EXPECT_EQ(exchange_native_ask(bench.context, Json::object()), locked);
  EXPECT_EQ(bench.waiting->pending_count(), 0u);
}

// This works because the id is registered before the emit and the channel keeps a value sent
// before anyone receives. If the answer were lost, the request would hang, as the clock stands
// still.
TEST(NativeExchange, AnswerGivenDuringTheEmitIsTakenAtOnce) {
  Bench bench;
  bench.window->on_emit = [&](const Json& payload) {
    native_answer(*bench.waiting, payload.at("id").get<std::uint64_t>(), Json{{"ok", true}});
  };
  EXPECT_EQ(exchange_native_ask(bench.context, Json::object()), (Json{{"ok", true}}));
  EXPECT_EQ(bench.waiting->pending_count(), 0u);
}

// An optional holding JSON null is an answer, while an empty optional is none; mixing them up
// would turn this reply into "locked".
TEST(NativeExchange, NullAnswerIsDeliveredAsNull) {
  Bench bench([](const Json&) { return std::optional<Json>(Json(nullptr)); });
  auto reply = bench.ask(Json::object());
  EXPECT_TRUE(reply.get().is_null());
}

TEST(NativeExchange, LateAndDuplicateAnswersChangeNothing) {
  Bench bench;
  auto first = bench.ask(Json{{"n", 1}});
  ASSERT_TRUE(bench.clock.wait_for_waiters(1));
  native_answer(*bench.waiting, 1, Json("first"));
  native_answer(*bench.waiting, 1, Json("second"));  // same id again: dropped
  EXPECT_EQ(first.get(), Json("first"));

  auto second = bench.ask(Json{{"n", 2}});
  // The first wait is over but still counted, so two means that the second request is now waiting.
  ASSERT_TRUE(bench.clock.wait_for_waiters(2));
  bench.clock.advance(10s);
  EXPECT_EQ(second.get(), locked);
  native_answer(*bench.waiting, 2, Json("too late"));  // after the wait: nobody listens
  native_answer(*bench.waiting, 0, Json("never issued"));
  native_answer(*bench.waiting, 99, Json("unknown"));
  EXPECT_EQ(bench.waiting->pending_count(), 0u);
}

// Either thread may get id 1, so each answer carries the msg recorded with its id and the test
// does not depend on who came first.
TEST(NativeExchange, ConcurrentRequestsAnsweredInReverseOrderEachGetTheirOwn) {
  Bench bench;
  auto a = bench.ask(Json("a"));
  auto b = bench.ask(Json("b"));
  ASSERT_TRUE(bench.window->wait_for_asks(2));
  ASSERT_TRUE(bench.clock.wait_for_waiters(2));
  const auto asks = bench.window->asks();
  native_answer(*bench.waiting, asks[1].id, Json{{"for", asks[1].msg}});
  native_answer(*bench.waiting, asks[0].id, Json{{"for", asks[0].msg}});
  EXPECT_EQ(a.get(), (Json{{"for", "a"}}));
  EXPECT_EQ(b.get(), (Json{{"for", "b"}}));
  EXPECT_EQ(bench.waiting->pending_count(), 0u);
}

// Destroying the sender has to wake the receiver: the deadline is ten seconds ahead on a clock
// that never moves.
TEST(NativeExchange, ChannelClosedWithoutAValueIsNoAnswer) {
  auto [sender, receiver] = corvanith::native::make_answer_channel();
  { auto gone = std::move(sender); }
  FakeClock clock;
  EXPECT_FALSE(receiver.receive_until(clock, clock.now() + 10s));
}

TEST(NativeExchange, SendAfterTheReceiverWentGivesTheValueBack) {
  auto [sender, receiver] = corvanith::native::make_answer_channel();
  { auto gone = std::move(receiver); }
  EXPECT_EQ(sender.send(Json(7)), Json(7));
}

// No clock is given here, so the wait runs in real time. The start is taken inside the emit, just
// before the deadline is set, so the wait cannot measure under 10 s; the upper bound leaves a
// second for scheduling.
TEST(NativeExchange, RealTenSecondWait) {
  auto waiting = std::make_shared<Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting);
  std::chrono::steady_clock::time_point emitted;
  window->on_emit = [&](const Json&) { emitted = std::chrono::steady_clock::now(); };
  const Json reply = exchange_native_ask(NativeContext{window, waiting}, Json::object());
  const auto waited = std::chrono::steady_clock::now() - emitted;
  EXPECT_EQ(reply, locked);
  EXPECT_GE(waited, 10s);
  EXPECT_LT(waited, 11s);
  EXPECT_EQ(waiting->pending_count(), 0u);
}

}  // namespace
