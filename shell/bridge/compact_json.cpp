#include "shell/bridge/compact_json.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace tollen::shell::bridge {
namespace {

using nlohmann::json;

// The bytes the allocator takes for a block of `size` bytes (glibc on a 64-bit system): the size and a
// header, rounded up to 16 bytes, at least 32; a block from 128 KiB up is mapped on its own, in pages.
constexpr std::size_t heap_block(std::size_t size) {
    constexpr std::size_t mapped_from = std::size_t{128} * 1024;
    constexpr std::size_t page = 4096;
    if (size == 0) {
        return 0;
    }
    if (size >= mapped_from) {
        return (size + 16 + page - 1) / page * page;
    }
    return std::max<std::size_t>(32, (size + 8 + 15) / 16 * 16);
}

// The heap block of a string's characters: none while they fit in the string itself.
std::size_t chars_block(std::size_t capacity) {
    static const std::size_t inline_chars = std::string().capacity();
    return capacity > inline_chars ? heap_block(capacity + 1) : 0;
}

// What one parse holds on the heap, the value being built and the parser's own buffers, weighed after
// every character and before every block the value takes against the limit that the text read so far
// allows. Once over, it stays over. The parser keeps two buffers that this code cannot see: every
// character read since the current string, number or literal began (for its error messages, so also
// the blanks and brackets after it), and the characters of the current string or number (a string's
// are then handed to its value; a number's buffer stays). Each grows by doubling and keeps its capacity,
// so they are followed here character by character, from above.
class ParseCost {
public:
    // Takes `bytes` more; false once the whole is over the limit.
    bool take(std::size_t bytes) {
        held_ += bytes;
        return within();
    }
    void give(std::size_t bytes) { held_ -= std::min(held_, bytes); }
    // The parser reads one more character; false once the whole is over the limit.
    bool read(char c);
    [[nodiscard]] bool over() const { return over_; }

private:
    enum class Token { Other, String, Number };

    bool within() {
        over_ = over_ || held_ + parser_bound() > json_cost_limit(text_);
        return !over_;
    }
    // A buffer holds at most twice its longest content, and while it grows, its old block beside the new
    // one: at most three times that, and the blocks' headers.
    [[nodiscard]] std::size_t parser_bound() const {
        constexpr std::size_t headers = std::size_t{4} * 32;
        return 3 * (raw_most_ + std::max(chars_, number_most_)) + headers;
    }
    void begin(Token token, std::size_t chars) {
        token_ = token;
        escaped_ = false;
        raw_ = 1;
        chars_ = chars;
    }

    std::size_t held_ = 0;
    std::size_t text_ = 0;
    bool over_ = false;
    Token token_ = Token::Other;
    bool escaped_ = false;
    std::size_t raw_ = 0;          // characters read since the current token began
    std::size_t raw_most_ = 0;     // the most of them so far
    std::size_t chars_ = 0;        // characters of the current string or number
    std::size_t number_most_ = 0;  // the longest number so far
};

bool ParseCost::read(char c) {
    ++text_;
    const bool digit = c >= '0' && c <= '9';
    const bool in_number = digit || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    if (token_ == Token::Number && !in_number) {
        number_most_ = std::max(number_most_, chars_);
        token_ = Token::Other;
        chars_ = 0;
    }
    if (token_ == Token::String) {
        ++raw_;
        if (escaped_) {
            escaped_ = false;
            ++chars_;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            token_ = Token::Other;
            chars_ = 0;
        } else {
            ++chars_;
        }
    } else if (token_ == Token::Number) {
        ++raw_;
        ++chars_;
    } else if (c == '"') {
        begin(Token::String, 0);
    } else if (digit || c == '-') {
        begin(Token::Number, 1);
    } else if (c == 't' || c == 'f' || c == 'n') {
        begin(Token::Other, 0);  // a literal
    } else {
        ++raw_;
    }
    raw_most_ = std::max(raw_most_, raw_);
    return within();
}

// Builds the value from the parser's events, keeping the list at the place the call names as bytes while
// its elements are small integers, and takes from `cost` what each block it makes holds before making it.
class CompactBuilder {
public:
    CompactBuilder(std::size_t max_depth, ByteListPlace bytes, ParseCost& cost)
        : max_depth_(max_depth), bytes_(bytes), cost_(cost) {}

    json take() { return std::move(root_); }

    bool null() { return put(json(nullptr)); }
    bool boolean(bool value) { return put(json(value)); }
    bool number_integer(json::number_integer_t value) { return put(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) {
        if (!frames_.empty() && frames_.back().bytes_only && value <= 255) {
            return push(frames_.back().bytes, static_cast<std::uint8_t>(value));
        }
        return put(json(value));
    }
    bool number_float(json::number_float_t value, const json::string_t& /*text*/) { return put(json(value)); }
    bool string(json::string_t& value) {
        // The value takes the parser's characters and a string of its own around them.
        return cost_.take(heap_block(sizeof(json::string_t)) + chars_block(value.capacity())) &&
               put(json(std::move(value)));
    }
    bool binary(json::binary_t& value) {
        return cost_.take(heap_block(sizeof(json::binary_t)) + heap_block(value.capacity())) &&
               put(json::binary(std::move(value)));
    }
    bool start_object(std::size_t /*size*/) { return open(false); }
    bool key(json::string_t& name) {
        Frame& frame = frames_.back();
        cost_.give(chars_block(frame.key.capacity()));
        frame.key = std::move(name);
        return cost_.take(chars_block(frame.key.capacity()));
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*size*/) { return open(true); }
    bool end_array() { return close(); }
    static bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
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

    bool open(bool is_array) {
        if (frames_.size() >= max_depth_) {
            return false;
        }
        if (!cost_.take(heap_block(is_array ? sizeof(json::array_t) : sizeof(json::object_t)))) {
            return false;
        }
        const bool holds_bytes = is_array && at_byte_place();
        return push(frames_, Frame{.value = is_array ? json::array() : json::object(),
                                   .key = {},
                                   .bytes = {},
                                   .bytes_only = holds_bytes});
    }

    // Whether a value that starts now is at the place the call says holds bytes.
    [[nodiscard]] bool at_byte_place() const {
        switch (bytes_.kind) {
            case ByteListPlace::Kind::WholeValue:
                return frames_.empty();
            case ByteListPlace::Kind::AtKey:
                return frames_.size() == 1 && frames_.front().value.is_object() &&
                       frames_.front().key == bytes_.key;
            case ByteListPlace::Kind::Nowhere:
                break;
        }
        return false;
    }

    bool close() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        bool kept = false;
        if (frame.bytes_only && !frame.bytes.empty()) {
            // The bytes move into a binary value; the array's empty list goes with the frame.
            kept =
                cost_.take(heap_block(sizeof(json::binary_t))) && put(json::binary(std::move(frame.bytes)));
            cost_.give(heap_block(sizeof(json::array_t)));
        } else {
            kept = put(std::move(frame.value));
        }
        cost_.give(chars_block(frame.key.capacity()));
        return kept;
    }

    bool put(json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.value.is_object()) {
            // The map copies the key (its characters exactly) into a node of its own: libstdc++'s tree
            // node is a colour and three links before the key and value.
            const std::size_t node = heap_block(4 * sizeof(void*) + sizeof(json::object_t::value_type));
            if (!cost_.take(node + chars_block(frame.key.size()))) {
                return false;
            }
            frame.value[frame.key] = std::move(value);
            return true;
        }
        auto& items = frame.value.get_ref<json::array_t&>();
        if (frame.bytes_only) {
            // Not all bytes after all: the elements so far become JSON numbers.
            frame.bytes_only = false;
            for (const auto byte : frame.bytes) {
                if (!push(items, json(static_cast<json::number_unsigned_t>(byte)))) {
                    return false;
                }
            }
            cost_.give(heap_block(frame.bytes.capacity()));
            frame.bytes = {};
        }
        return push(items, std::move(value));
    }

    // Appends to a vector, taking first what libstdc++ takes for it: a full vector moves into a block of
    // twice its capacity (of one element when empty), and both blocks are held while it moves.
    template <class Item, class Value>
    bool push(std::vector<Item>& items, Value&& value) {
        if (items.size() < items.capacity()) {
            items.push_back(std::forward<Value>(value));
            return true;
        }
        const std::size_t old_block = heap_block(items.capacity() * sizeof(Item));
        const std::size_t new_block =
            heap_block(std::max<std::size_t>(1, 2 * items.capacity()) * sizeof(Item));
        if (!cost_.take(new_block)) {
            return false;
        }
        items.push_back(std::forward<Value>(value));
        cost_.give(new_block + old_block);
        return cost_.take(heap_block(items.capacity() * sizeof(Item)));
    }

    std::size_t max_depth_;
    ByteListPlace bytes_;
    ParseCost& cost_;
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
    static bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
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

// Walks text that arrives in pieces, for the parser's iterator input, and tells `cost` of every character
// the parser reads: the default-made iterator is the end, which an iterator equals once its pieces have
// run out or the parse is over its cost limit.
class PieceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    PieceIterator() = default;
    PieceIterator(const TextPieces& pieces, ParseCost& cost) : pieces_(&pieces), cost_(&cost) {
        next_piece();
    }

    reference operator*() const { return piece_[at_]; }
    PieceIterator& operator++() {
        if (cost_->read(piece_[at_]) && ++at_ == piece_.size()) {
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
    [[nodiscard]] bool ended() const { return pieces_ == nullptr || piece_.empty() || cost_->over(); }
    void next_piece() {
        piece_ = (*pieces_)();
        at_ = 0;
    }

    const TextPieces* pieces_ = nullptr;
    ParseCost* cost_ = nullptr;
    std::string_view piece_;
    std::size_t at_ = 0;
};

}  // namespace

std::string json_too_costly_error() {
    return "the JSON arguments of a bridge call may take at most twice their size in memory, and " +
           std::to_string(json_cost_allowance / (std::size_t{1024} * 1024)) +
           " MiB more; large data goes as raw bytes";
}

std::expected<json, JsonFailure> parse_compact_json(const TextPieces& pieces, std::size_t max_depth,
                                                    ByteListPlace bytes) {
    ParseCost cost;
    CompactBuilder builder(max_depth, bytes, cost);
    const bool parsed = json::sax_parse(PieceIterator(pieces, cost), PieceIterator(), &builder);
    if (cost.over()) {
        return std::unexpected(JsonFailure::TooCostly);
    }
    if (!parsed) {
        return std::unexpected(JsonFailure::Invalid);
    }
    return builder.take();
}

std::expected<json, JsonFailure> parse_compact_json(std::string_view text, std::size_t max_depth,
                                                    ByteListPlace bytes) {
    bool handed = false;
    return parse_compact_json(
        [&handed, text]() -> std::string_view {
            if (handed) {
                return {};
            }
            handed = true;
            return text;
        },
        max_depth, bytes);
}

std::optional<std::string> top_level_string(std::string_view text, std::string_view name) {
    TopLevelFinder finder(name);
    if (!json::sax_parse(text.begin(), text.end(), &finder)) {
        return std::nullopt;
    }
    return finder.found();
}

}  // namespace tollen::shell::bridge
