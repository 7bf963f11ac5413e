// Benchmarks of the runtime layers: queue hand-offs, promise chains and defaults reads/writes.
#include "platform/defaults/defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/promise/promise.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <latch>
#include <unistd.h>

namespace {

// Many small items through one serial queue, as a writer hands work to its queue.
void BM_SerialQueueAsync(benchmark::State& state) {
    auto queue = dispatch::Queue::makeSerial("bench.serial");
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<int> done{0};
        for (int i = 0; i < n; ++i)
            queue->async([&] { done.fetch_add(1, std::memory_order_relaxed); });
        queue->sync([] {});
        benchmark::DoNotOptimize(done.load());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SerialQueueAsync)->Arg(10000);

// A read that waits for a serial queue (the root-folder provider's reads).
void BM_SerialQueueSync(benchmark::State& state) {
    auto queue = dispatch::Queue::makeSerial("bench.sync");
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(queue->sync([&] { return ++value; }));
}
BENCHMARK(BM_SerialQueueSync);

// Items spread over the global pool.
void BM_GlobalQueueAsync(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::latch done(n);
        for (int i = 0; i < n; ++i)
            dispatch::Queue::global().async([&] { done.count_down(); });
        done.wait();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GlobalQueueAsync)->Arg(10000);

// A chain of five steps resolved on a pool thread, continued on the main queue.
void BM_PromiseChainOnMainQueue(benchmark::State& state) {
    for (auto _ : state) {
        auto [p, resolver] = promise::Promise<int>::pending();
        auto end = p.map([](int v) { return v + 1; })
                       .then([](int v) { return promise::Promise<int>::value(v * 2); })
                       .get([](int) {})
                       .ensure([] {})
                       .map([](int v) { return v; });
        dispatch::Queue::global().async([r = resolver] { r.fulfill(1); });
        dispatch::runMainQueueUntil([&] { return end.isResolved(); });
        benchmark::DoNotOptimize(end.fulfilledValue());
    }
}
BENCHMARK(BM_PromiseChainOnMainQueue);

struct DefaultsFile {
    DefaultsFile() {
        dir = std::filesystem::temp_directory_path() / ("bench-defaults-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~DefaultsFile() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// A read checks the file's stamp and answers from memory.
void BM_DefaultsRead(benchmark::State& state) {
    DefaultsFile f;
    defaults::UserDefaults d(files::Path((f.dir / "d.plist").string()));
    for (int i = 0; i < 20; ++i)
        d.set("key" + std::to_string(i), i);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.boolForKey("key7"));
}
BENCHMARK(BM_DefaultsRead);

// A write locks, merges, and replaces the file atomically (with fsync).
void BM_DefaultsWrite(benchmark::State& state) {
    DefaultsFile f;
    defaults::UserDefaults d(files::Path((f.dir / "d.plist").string()));
    for (int i = 0; i < 20; ++i)
        d.set("key" + std::to_string(i), i);
    std::int64_t n = 0;
    for (auto _ : state)
        d.set("launchCount", ++n);
}
BENCHMARK(BM_DefaultsWrite);

} // namespace

BENCHMARK_MAIN();
