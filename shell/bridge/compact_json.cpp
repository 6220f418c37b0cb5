#include "shell/bridge/compact_json.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace tollen::shell::bridge {
namespace {

using nlohmann::json;

// Builds the value from the parser's events, keeping arrays of small integers as bytes while they last.
class CompactBuilder {
public:
    explicit CompactBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

    json take() { return std::move(root_); }

    bool null() { return put(json(nullptr)); }
    bool boolean(bool value) { return put(json(value)); }
    bool number_integer(json::number_integer_t value) { return put(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) {
        if (!frames_.empty() && frames_.back().bytes_only && value <= 255) {
            frames_.back().bytes.push_back(static_cast<std::uint8_t>(value));
            return true;
        }
        return put(json(value));
    }
    bool number_float(json::number_float_t value, const json::string_t& /*text*/) { return put(json(value)); }
    bool string(json::string_t& value) { return put(json(std::move(value))); }
    bool binary(json::binary_t& value) { return put(json::binary(std::move(value))); }
    bool start_object(std::size_t /*size*/) { return open(json::object(), false); }
    bool key(json::string_t& name) {
        frames_.back().key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*size*/) { return open(json::array(), true); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const json::exception& /*error*/) {
        return false;
    }

private:
    struct Frame {
        json value;                       // the object, or the array once it holds more than bytes
        std::string key;                  // an object's key waiting for its value
        std::vector<std::uint8_t> bytes;  // an array's elements while all are bytes
        bool bytes_only = false;
    };

    bool open(json value, bool is_array) {
        if (frames_.size() >= max_depth_) {
            return false;
        }
        frames_.push_back(Frame{.value = std::move(value), .key = {}, .bytes = {}, .bytes_only = is_array});
        return true;
    }

    bool close() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        if (frame.bytes_only && !frame.bytes.empty()) {
            return put(json::binary(std::move(frame.bytes)));
        }
        return put(std::move(frame.value));
    }

    bool put(json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.value.is_object()) {
            frame.value[frame.key] = std::move(value);
            return true;
        }
        if (frame.bytes_only) {
            // Not all bytes after all: the elements so far become JSON numbers.
            frame.bytes_only = false;
            for (const auto byte : frame.bytes) {
                frame.value.push_back(json(static_cast<json::number_unsigned_t>(byte)));
            }
            frame.bytes = {};
        }
        frame.value.push_back(std::move(value));
        return true;
    }

    std::size_t max_depth_;
    std::vector<Frame> frames_;
    json root_;
};

// Watches the parser's events for one name of the top-level object; builds nothing.
class TopLevelFinder {
public:
    explicit TopLevelFinder(std::string_view name) : name_(name) {}

    [[nodiscard]] std::optional<std::string> found() const { return repeated_ ? std::nullopt : found_; }

    bool null() { return value(); }
    bool boolean(bool /*value*/) { return value(); }
    bool number_integer(json::number_integer_t /*value*/) { return value(); }
    bool number_unsigned(json::number_unsigned_t /*value*/) { return value(); }
    bool number_float(json::number_float_t /*value*/, const json::string_t& /*text*/) { return value(); }
    bool string(json::string_t& text) {
        if (depth_ == 1 && wanted_) {
            found_ = std::move(text);
        }
        return value();
    }
    bool binary(json::binary_t& /*value*/) { return value(); }
    bool start_object(std::size_t /*size*/) {
        value();
        if (depth_ == 0) {
            top_is_object_ = true;
        }
        ++depth_;
        return true;
    }
    bool key(json::string_t& name) {
        if (depth_ == 1 && top_is_object_ && name == name_) {
            repeated_ = repeated_ || seen_;
            seen_ = true;
            wanted_ = true;
        }
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool start_array(std::size_t /*size*/) {
        value();
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const json::exception& /*error*/) {
        return false;
    }

private:
    // Any value at the top level ends the wait for the wanted one; a non-string leaves nothing found.
    bool value() {
        if (depth_ == 1) {
            wanted_ = false;
        }
        return true;
    }

    std::string_view name_;
    int depth_ = 0;
    bool top_is_object_ = false;
    bool wanted_ = false;
    bool seen_ = false;
    bool repeated_ = false;
    std::optional<std::string> found_;
};

// Walks text that arrives in pieces, for the parser's iterator input: the default-made iterator is the
// end, which an iterator equals once its pieces have run out.
class PieceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    PieceIterator() = default;
    explicit PieceIterator(const TextPieces& pieces) : pieces_(&pieces) { next_piece(); }

    reference operator*() const { return piece_[at_]; }
    PieceIterator& operator++() {
        if (++at_ == piece_.size()) {
            next_piece();
        }
        return *this;
    }
    PieceIterator operator++(int) {
        PieceIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const PieceIterator& other) const { return ended() && other.ended(); }

private:
    [[nodiscard]] bool ended() const { return pieces_ == nullptr || piece_.empty(); }
    void next_piece() {
        piece_ = (*pieces_)();
        at_ = 0;
    }

    const TextPieces* pieces_ = nullptr;
    std::string_view piece_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<json> parse_compact_json(const TextPieces& pieces, std::size_t max_depth) {
    CompactBuilder builder(max_depth);
    if (!json::sax_parse(PieceIterator(pieces), PieceIterator(), &builder)) {
        return std::nullopt;
    }
    return builder.take();
}

std::optional<json> parse_compact_json(std::string_view text, std::size_t max_depth) {
    CompactBuilder builder(max_depth);
    if (!json::sax_parse(text.begin(), text.end(), &builder)) {
        return std::nullopt;
    }
    return builder.take();
}

std::optional<std::string> top_level_string(std::string_view text, std::string_view name) {
    TopLevelFinder finder(name);
    if (!json::sax_parse(text.begin(), text.end(), &finder)) {
        return std::nullopt;
    }
    return finder.found();
}

}  // namespace tollen::shell::bridge
