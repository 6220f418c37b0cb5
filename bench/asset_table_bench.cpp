// Lookup cost of the embedded asset table, and serving its largest script against libbrotli's one-shot
// decode of the same stream, side by side in one run (compare bytes_per_second).
//
// Two baselines: decoding into one output buffer reused for every iteration (decode work alone), and
// into a buffer allocated per iteration, as answering a request needs. On machines where page faults
// are dear, glibc giving freed memory back to the kernel between requests costs more than decoding
// itself; that cost falls on the table and on the second baseline alike.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/format/asset_table.hpp"
#include "assets/serving/asset_serving.hpp"

namespace {

using tollen::assets::AssetListingEntry;
using tollen::assets::WebAssetTable;

const WebAssetTable& table() {
    static const std::unique_ptr<const tollen::assets::WebAssets> assets =
        tollen::assets::make_embedded_web_assets();
    return dynamic_cast<const WebAssetTable&>(*assets);
}

std::vector<std::string> all_keys() {
    std::vector<std::string> keys;
    for (const AssetListingEntry& entry : table().listing()) {
        keys.emplace_back(entry.path);
    }
    return keys;
}

struct Script {
    std::string key;
    std::span<const std::uint8_t> compressed;
    std::size_t size = 0;
};

// The script with the most uncompressed bytes.
const Script& largest_script() {
    static const Script script = [] {
        Script best;
        for (const AssetListingEntry& entry : table().listing()) {
            if (!entry.path.ends_with(".js")) {
                continue;
            }
            const std::size_t size = table().lookup(entry.path).value().size();
            if (size > best.size) {
                best = {.key = std::string(entry.path), .compressed = entry.compressed, .size = size};
            }
        }
        return best;
    }();
    return script;
}

// Hash, pair, slot and one comparison; no decoding. Cycles through every key of the table.
void find_entry(benchmark::State& state) {
    const auto keys = all_keys();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table().find_entry(keys[i]));
        i = (i + 1 == keys.size()) ? 0 : i + 1;
    }
    state.SetLabel(std::to_string(keys.size()) + " keys");
}
BENCHMARK(find_entry);

// A key outside the table: the same work, refused by the comparison.
void find_entry_missing(benchmark::State& state) {
    const std::string key = "/assets/no-such-module-00000000.js";
    for (auto _ : state) {
        benchmark::DoNotOptimize(table().find_entry(key));
    }
}
BENCHMARK(find_entry_missing);

void lookup_largest_script(benchmark::State& state) {
    const Script& script = largest_script();
    for (auto _ : state) {
        auto bytes = table().lookup(script.key);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
    state.SetLabel(script.key);
}
BENCHMARK(lookup_largest_script);

void serve_largest_script(benchmark::State& state) {
    const Script& script = largest_script();
    for (auto _ : state) {
        auto served = tollen::assets::serve_asset(table(), script.key);
        benchmark::DoNotOptimize(served);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
}
BENCHMARK(serve_largest_script);

bool raw_decode(const Script& script, std::uint8_t* output) {
    std::size_t decoded = script.size;
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(script.compressed.size(), script.compressed.data(), &decoded, output);
    benchmark::DoNotOptimize(output);
    benchmark::ClobberMemory();
    return result == BROTLI_DECODER_RESULT_SUCCESS && decoded == script.size;
}

// libbrotli's one-shot decode into an output buffer of the known size, allocated once.
void raw_brotli_reused_output(benchmark::State& state) {
    const Script& script = largest_script();
    std::vector<std::uint8_t> output(script.size);
    for (auto _ : state) {
        if (!raw_decode(script, output.data())) {
            state.SkipWithError("raw decode failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
}
BENCHMARK(raw_brotli_reused_output);

// The same into an output buffer allocated (uninitialised) for every decode.
void raw_brotli_fresh_output(benchmark::State& state) {
    const Script& script = largest_script();
    for (auto _ : state) {
        const std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[script.size]);
        if (!raw_decode(script, output.get())) {
            state.SkipWithError("raw decode failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
}
BENCHMARK(raw_brotli_fresh_output);

}  // namespace
