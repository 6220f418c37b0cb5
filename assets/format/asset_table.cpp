#include "assets/format/asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstring>
#include <memory>

namespace tollen::assets {
namespace {

constexpr std::size_t stream_buffer_size = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderHandle = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// The slot a key would occupy; none for a table without displacements.
template <typename Entry>
const Entry* entry_for(std::string_view key, std::span<const Displacement> displacements,
                       std::span<const Entry> entries, std::uint64_t hash_key, std::string_view paths) {
    if (displacements.empty() || entries.empty()) {
        return nullptr;
    }
    const KeyHash hash = hash_key_text(key, hash_key);
    const Entry& entry = entries[slot_for(hash, displacements, static_cast<std::uint32_t>(entries.size()))];
    if (entry.path_length != key.size() || paths.substr(entry.path_offset, entry.path_length) != key) {
        return nullptr;
    }
    return &entry;
}

// Gives a thread's kept buffer back to the heap when one large file has grown it past the limit.
class ScratchLimit {
public:
    explicit ScratchLimit(std::vector<std::uint8_t>& scratch) : scratch_(scratch) {}
    ScratchLimit(const ScratchLimit&) = delete;
    ScratchLimit& operator=(const ScratchLimit&) = delete;
    ~ScratchLimit() {
        if (scratch_.capacity() > kept_scratch_limit) {
            std::vector<std::uint8_t>().swap(scratch_);
        }
    }

private:
    static constexpr std::size_t kept_scratch_limit = std::size_t{8} << 20U;
    std::vector<std::uint8_t>& scratch_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> decompress_stream(std::span<const std::uint8_t> stream) {
    const DecoderHandle decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }
    std::array<std::uint8_t, stream_buffer_size> input{};
    std::array<std::uint8_t, stream_buffer_size> output{};
    // The growing output buffer is the thread's own and is kept between calls; the answer is an exact
    // copy of it. A fresh buffer per call, grown by doubling, frees and reallocates about twice the
    // file's size each time; glibc then trims the heap top, and every following call faults all those
    // pages in again, which on a virtual machine costs several times the decoding itself.
    thread_local std::vector<std::uint8_t> result;
    result.clear();
    result.reserve(stream.size());
    const ScratchLimit keep_small{result};

    std::size_t consumed = 0;  // bytes of `stream` already copied into the input buffer
    std::size_t available_in = 0;
    const std::uint8_t* next_in = input.data();
    for (;;) {
        std::size_t available_out = output.size();
        std::uint8_t* next_out = output.data();
        const BrotliDecoderResult status = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        result.insert(result.end(), output.data(), next_out);

        switch (status) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // The entry is exactly one stream: anything after its end means the bytes are damaged.
                if (available_in != 0 || consumed != stream.size()) {
                    return std::nullopt;
                }
                return std::vector<std::uint8_t>(result.begin(), result.end());
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: {
                if (consumed == stream.size()) {
                    return std::nullopt;  // truncated
                }
                const std::size_t chunk = std::min(input.size(), stream.size() - consumed);
                std::memcpy(input.data(), stream.data() + consumed, chunk);
                consumed += chunk;
                available_in = chunk;
                next_in = input.data();
                break;
            }
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                break;
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

const WebAssetEntry* WebAssetTable::find_entry(std::string_view key) const {
    return entry_for(key, data_.displacements, data_.entries, data_.hash_key, data_.paths);
}

std::optional<std::vector<std::uint8_t>> WebAssetTable::lookup(std::string_view key) const {
    const WebAssetEntry* entry = find_entry(key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decompress_stream(data_.compressed.subspan(entry->data_offset, entry->data_length));
}

std::vector<AssetListingEntry> WebAssetTable::listing() const {
    std::vector<AssetListingEntry> all;
    all.reserve(data_.entries.size());
    for (const WebAssetEntry& entry : data_.entries) {
        all.push_back({.path = data_.paths.substr(entry.path_offset, entry.path_length),
                       .compressed = data_.compressed.subspan(entry.data_offset, entry.data_length)});
    }
    return all;
}

std::vector<ScriptDigest> WebAssetTable::script_digests(std::string_view page_path) const {
    std::vector<ScriptDigest> digests(data_.script_digests.begin(), data_.script_digests.end());
    const PageDigestMap& map = data_.page_digests;
    if (const PageDigestEntry* page =
            entry_for(page_path, map.displacements, map.entries, map.hash_key, map.paths)) {
        const auto own = map.digests.subspan(page->digest_offset, page->digest_count);
        digests.insert(digests.end(), own.begin(), own.end());
    }
    return digests;
}

}  // namespace tollen::assets
