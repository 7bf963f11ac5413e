// Tests of promises: where continuations run, how values and errors pass along a chain,
// cancellation, resolving from other threads.
#include "platform/promise/promise.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using promise::Promise;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Continuations are queued on the main queue, not run on the resolving thread: after the worker
// joins, `p` is already fulfilled but `ran` stays false until `drainMainQueue` runs the queued
// body on the thread marked by `setMainThread`.
TEST(Promise, ContinuationsRunOnTheMainQueueOnlyWhenItIsDrained) {
    dispatch::setMainThread();
    auto [p, resolver] = Promise<int>::pending();
    bool ran = false;
    p.done([&](int v) {
        EXPECT_EQ(v, 3);
        EXPECT_TRUE(dispatch::isMainThread());
        ran = true;
    });
    std::thread([r = resolver] { r.fulfill(3); }).join();
    EXPECT_TRUE(p.isFulfilled());
    EXPECT_FALSE(ran);
    dispatch::drainMainQueue();
    EXPECT_TRUE(ran);
}

TEST(Promise, AnAlreadyFulfilledPromiseStillContinuesLaterOnItsQueue) {
    bool ran = false;
    // `value(1)` is fulfilled before `done` is attached, yet the body is still deferred to the
    // queue and does not run inside `done`.
    Promise<int>::value(1).done([&](int) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_TRUE(ran);
}

TEST(Promise, StepsOnAGivenQueueRunThere) {
    auto queue = dispatch::Queue::makeSerial("test.promise");
    std::atomic<bool> onQueue{false};
    // `onQueue` is atomic because the body runs on the serial queue's thread while the test thread
    // reads it; 2 becomes 20 there.
    auto result = Promise<int>::value(2).map(*queue, [&](int v) {
        onQueue = queue->isCurrent();
        return v * 10;
    });
    // The main queue is pumped until `result` settles.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return result.isResolved(); }));
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(result.fulfilledValue(), 20);
}

TEST(Promise, ValuesFlowThroughThenMapGetDoneAndEnsure) {
    std::vector<std::string> steps;
    // Traced values: `firstly` gives 4; `then` turns it into "xxxx"; `map` returns 4 + 1 = 5;
    // `get` and `ensure` pass 5 through unchanged, so `done` also sees 5.
    auto finished = promise::firstly([] { return Promise<int>::value(4); })
                        .then([&](int v) {
                            steps.push_back("then " + std::to_string(v));
                            return Promise<std::string>::value(std::string(v, 'x'));
                        })
                        .map([&](const std::string& s) {
                            steps.push_back("map " + s);
                            return s.size() + 1;
                        })
                        .get([&](std::size_t n) { steps.push_back("get " + std::to_string(n)); })
                        .ensure([&] { steps.push_back("ensure"); })
                        .done([&](std::size_t n) { steps.push_back("done " + std::to_string(n)); });
    bool caught = false;
    // A catch attached to a fulfilled chain must never run, which `caught` staying false confirms.
    finished.catchError([&](std::exception_ptr) { caught = true; });
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_EQ(steps, (std::vector<std::string>{"then 4", "map xxxx", "get 5", "ensure", "done 5"}));
    EXPECT_TRUE(finished.isFulfilled());
    EXPECT_FALSE(caught);
}

TEST(Promise, ARejectionSkipsValueStepsRunsEnsureAndReachesCatchWithTheSameError) {
    std::vector<std::string> steps;
    auto [p, resolver] = Promise<int>::pending();
    // Every value step is skipped on rejection; only `ensure` runs, then the catch gets the very
    // error given to `reject`, text included.
    p.then([&](int) {
         steps.push_back("then");
         return Promise<int>::value(1);
     })
        .map([&](int v) {
            steps.push_back("map");
            return v;
        })
        .get([&](int) { steps.push_back("get"); })
        .ensure([&] { steps.push_back("ensure"); })
        .done([&](int) { steps.push_back("done"); })
        .catchError([&](std::exception_ptr e) { steps.push_back("catch " + promise::describe(e)); });
    // The rejection comes from the global queue's thread, not from the test thread.
    dispatch::Queue::global().async([r = resolver] { r.reject(Failure("The disk is full.")); });
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_EQ(steps, (std::vector<std::string>{"ensure", "catch The disk is full."}));
}

TEST(Promise, ABodyThatThrowsRejectsTheStepsPromise) {
    struct Case {
        const char* name;
        std::function<Promise<int>()> make;
    };
    // Each case throws from a different kind of body, and each must turn the throw into a
    // rejection of the promise it returns, carrying the thrown text.
    const std::vector<Case> cases = {
        {"constructor",
         [] { return Promise<int>([](promise::Resolver<int>) { throw Failure("in body"); }); }},
        {"firstly", [] { return promise::firstly([]() -> Promise<int> { throw Failure("in body"); }); }},
        {"then",
         [] { return Promise<int>::value(1).then([](int) -> Promise<int> { throw Failure("in body"); }); }},
        {"map", [] { return Promise<int>::value(1).map([](int) -> int { throw Failure("in body"); }); }},
        {"get", [] { return Promise<int>::value(1).get([](int) { throw Failure("in body"); }); }},
        {"ensure", [] { return Promise<int>::value(1).ensure([] { throw Failure("in body"); }); }},
    };
    for (const Case& c : cases) {
        Promise<int> p = c.make();
        // Steps settle asynchronously, so each case pumps the main queue until resolved; `c.name`
        // marks which case failed.
        EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return p.isResolved(); })) << c.name;
        EXPECT_TRUE(p.isRejected()) << c.name;
        EXPECT_EQ(promise::describe(p.rejectionError()), "in body") << c.name;
    }
}

TEST(Promise, CatchSkipsCancellationUnlessAskedForAllErrors) {
    bool defaultCaught = false, allCaught = false, ensured = false;
    // `ensure` runs even when the rejection is a cancellation, and the cancellation passes through
    // it.
    auto cancelled = Promise<int>::error(promise::CancellationError()).ensure([&] { ensured = true; });
    // With the default policy this catch ignores cancellation; the next one, with `allErrors` on
    // the main queue, receives it and confirms it is a cancellation.
    cancelled.catchError([&](std::exception_ptr) { defaultCaught = true; });
    cancelled.catchError(dispatch::Queue::main(), promise::CatchPolicy::allErrors,
                         [&](std::exception_ptr e) { allCaught = promise::isCancellation(e); });
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_TRUE(ensured);
    EXPECT_FALSE(defaultCaught);
    EXPECT_TRUE(allCaught);
    EXPECT_EQ(promise::describe(cancelled.rejectionError()), "The operation was cancelled.");
}

TEST(Promise, TheFirstResolutionWinsAcrossThreads) {
    auto [p, resolver] = Promise<int>::pending();
    std::vector<std::thread> threads;
    // Eight threads race: odd `i` fulfill with `i`, even `i` reject. Exactly one resolution must
    // stick, whichever thread gets there first.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([r = resolver, i] {
            if (i % 2)
                r.fulfill(i);
            else
                r.reject(Failure("lost"));
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(p.isResolved());
    const bool fulfilled = p.isFulfilled();
    // Later calls on the resolver change nothing: the outcome flag stays as it was and the value
    // can never become 100.
    resolver.fulfill(100);
    resolver.reject(Failure("late"));
    EXPECT_EQ(p.isFulfilled(), fulfilled);
    EXPECT_NE(p.fulfilledValue(), std::optional<int>(100));
    int seen = 0;
    // Exactly one of `get` or the catch runs, depending on the outcome, and `ensure` always runs,
    // so `seen` reaches 2.
    p.get([&](int) { ++seen; }).catchError([&](std::exception_ptr) { ++seen; });
    p.ensure([&] { ++seen; });
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_EQ(seen, 2);
}

TEST(Promise, EveryContinuationOfOnePromiseGetsTheValue) {
    auto [p, resolver] = Promise<std::vector<int>>::pending();
    int sum = 0;
    for (int i = 0; i < 3; ++i)
        p.done([&](const std::vector<int>& v) { sum += v.at(1); });
    resolver.fulfill({1, 2, 3});
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_EQ(sum, 6);
}

TEST(Promise, PromisesOfVoidChain) {
    std::vector<std::string> steps;
    // A `Promise<void>` is resolved later from the global queue, and its steps take no arguments.
    auto p = Promise<void>(
                 [](promise::Resolver<void> r) { dispatch::Queue::global().async([r] { r.fulfill(); }); })
                 .map([&] { steps.push_back("map"); })
                 .then([&] {
                     steps.push_back("then");
                     return Promise<void>::value();
                 })
                 .done([&] { steps.push_back("done"); });
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_TRUE(p.isFulfilled());
    EXPECT_EQ(steps, (std::vector<std::string>{"map", "then", "done"}));
}

TEST(Promise, AnEnsureOfTheProducerRunsBeforeTheCallersContinuation) {
    // A producer resets its busy flag in an ensure step; whoever continues the returned promise
    // already sees the flag reset, after a success as after a failure.
    for (const bool succeed : {true, false}) {
        bool busy = true;
        auto [p, resolver] = Promise<int>::pending();
        auto produced = p.ensure([&] { busy = false; });
        bool sawBusy = true;
        // The continuation is attached to `produced`, the promise returned by `ensure`, so it runs
        // only after `busy` is reset, on both the success path and the failure path.
        produced.done([&](int) { sawBusy = busy; }).catchError([&](std::exception_ptr) { sawBusy = busy; });
        if (succeed)
            resolver.fulfill(1);
        else
            resolver.reject(Failure("no"));
        EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
        EXPECT_FALSE(sawBusy) << succeed;
    }
}

TEST(Promise, DescribeGivesTheErrorsText) {
    // A null error describes as empty text, and a thrown value that is not a `std::exception`
    // describes as "unknown error".
    EXPECT_EQ(promise::describe(nullptr), "");
    EXPECT_EQ(promise::describe(std::make_exception_ptr(Failure("text"))), "text");
    EXPECT_EQ(promise::describe(std::make_exception_ptr(42)), "unknown error");
    EXPECT_FALSE(promise::isCancellation(std::make_exception_ptr(Failure("text"))));
}

} // namespace
