// Decoding and encoding of App Store lookup answers of generated applications.
#include "other-apps/lookup_result.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// An answer of `count` applications shaped like the store's: required keys, screenshots on both
// lists, and some keys the decoder skips.
std::string answerOf(int count) {
    // Each pass appends one application object; the comma goes before every object but the first,
    // so a count of 0 leaves an empty results array.
    std::string results;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i)
            results += ',';
        // The index goes into the name, artwork address, store address and bundle identifier, so
        // every entry differs: i = 3 gives "Application 3" and "com.example.application3".
        results += R"({"trackName":"Application )" + n +
                   R"(","artworkUrl512":"https://is1-ssl.example/image/thumb/Purple/v4/)" + n +
                   R"(/512x512bb.png","primaryGenreName":"Developer Tools","screenshotUrls":[)";
        // Five screenshot addresses joined by commas for the first list, while the iPad list stays
        // empty.
        for (int s = 0; s < 5; ++s)
            results += std::string(s ? "," : "") + R"("https://is1-ssl.example/image/thumb/shot/)" + n + "-" +
                       std::to_string(s) + R"(/2880x1800bb.jpg")";
        results += R"(],"ipadScreenshotUrls":[],"trackViewUrl":"https://apps.example/app/id)" + n +
                   R"(?mt=12","bundleId":"com.example.application)" + n +
                   R"(","price":0.0,"currency":"USD","description":"A long description of the application that )"
                   R"(the decoder does not read.","genreIds":["6026","6000"],"averageUserRating":4.5})";
    }
    // resultCount is the same count that was used to build the entries.
    return R"({"resultCount":)" + std::to_string(count) + R"(,"results":[)" + results + "]}";
}

void BM_DecodeLookupAnswer(benchmark::State& state) {
    // The answer is built once, before timing, so only decoding is measured.
    const std::string answer = answerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kithbay::LookupResult result = kithbay::LookupResult::decode(answer);
        benchmark::DoNotOptimize(result);
    }
    // Bytes processed are iterations times the answer's length, so the report shows decoding
    // throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(BM_DecodeLookupAnswer)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_EncodeLookupResult(benchmark::State& state) {
    // The value to encode is decoded from the generated answer outside the timed loop.
    const kithbay::LookupResult result = kithbay::LookupResult::decode(answerOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::string text = result.encode();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_EncodeLookupResult)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
