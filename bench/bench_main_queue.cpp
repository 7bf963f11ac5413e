// The main queue drained by the Qt event loop: work handed to the GUI thread from other threads.
#include "platform/dispatch/queue.h"
#include "platform/widgets/main_queue.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <thread>

namespace {

// Many small items posted from one background thread, as a merge of saved changes or a burst of
// promise continuations reaches the window.
void BM_MainQueueBurstFromBackground(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QEventLoop loop;
        int ran = 0;
        std::thread poster([&] {
            for (int i = 0; i < n; ++i)
                dispatch::Queue::main().async([&] {
                    if (++ran == n)
                        loop.quit();
                });
        });
        loop.exec();
        poster.join();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MainQueueBurstFromBackground)->Arg(10000)->Unit(benchmark::kMillisecond);

// One item at a time, from the GUI thread through a serial queue and back: what a single hand-over
// costs, the wake-up of the event loop included.
void BM_MainQueueRoundTrip(benchmark::State& state) {
    auto queue = dispatch::Queue::makeSerial("bench.roundTrip");
    for (auto _ : state) {
        QEventLoop loop;
        queue->async([&] { dispatch::Queue::main().async([&] { loop.quit(); }); });
        loop.exec();
    }
}
BENCHMARK(BM_MainQueueRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    widgets::runMainQueueInEventLoop(&application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
