/*
 * Turns a command request's body and headers into typed arguments, and JSON byte arrays into byte
 * vectors. The required getters go through find, which rejects a byte body, a non-object body and
 * a missing key, and then check the value's type. optional_value repeats those checks itself, so
 * that a null body, a null value or a missing key gives none instead. Every failure is text built
 * by errors::invalid_argument, naming the command and the key.
 */
#include "shell/commands/command_arguments.hpp"

#include <algorithm>
#include <string>

namespace tollen::shell {

std::optional<std::vector<std::uint8_t>> bytes_from_json(const nlohmann::json& value) {
    if (value.is_binary()) {
        return std::vector<std::uint8_t>(value.get_binary());
    }
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(value.size());
    for (const auto& element : value) {
        // Integers only: 1.5 is a float, and so is 1.0 as JSON text; both are refused.
        if (!element.is_number_integer()) {
            return std::nullopt;
        }
        // Unsigned values are clamped to 256 before the signed cast. A huge value such as 2^64-1
        // therefore cannot wrap to a small or negative number, and it still fails the range check
        // below.
        const auto number =
            element.is_number_unsigned()
                ? static_cast<std::int64_t>(std::min<std::uint64_t>(element.get<std::uint64_t>(), 256))
                : element.get<std::int64_t>();
        if (number < 0 || number > 255) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(number));
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> take_bytes(nlohmann::json& value) {
    if (value.is_binary()) {
        // The cast reaches the byte vector underneath the binary container, so its buffer is moved
        // rather than copied. `value` is left holding a moved-from binary.
        return std::move(static_cast<std::vector<std::uint8_t>&>(value.get_binary()));
    }
    return bytes_from_json(value);
}

std::string ArgumentReader::error(std::string_view key, std::string_view reason) const {
    return errors::invalid_argument(request_.name, key, reason);
}

std::expected<const nlohmann::json*, std::string> ArgumentReader::find(std::string_view key) const {
    const auto* arguments = std::get_if<nlohmann::json>(&request_.body);
    if (arguments == nullptr) {
        return std::unexpected(error(key, "the command takes named arguments, not a byte body"));
    }
    if (!arguments->is_object()) {
        return std::unexpected(error(key, "the arguments are not an object"));
    }
    const auto found = arguments->find(key);
    if (found == arguments->end()) {
        return std::unexpected(error(key, "missing required key " + std::string(key)));
    }
    // The pointer aims into request_.body, so it is valid only while the request lives and stays
    // unchanged.
    return &*found;
}

std::expected<std::string, std::string> ArgumentReader::text(std::string_view key) const {
    auto found = find(key);
    if (!found) {
        return std::unexpected(found.error());
    }
    if (!(*found)->is_string()) {
        return std::unexpected(error(key, "expected a text"));
    }
    return (*found)->get<std::string>();
}

std::expected<std::vector<std::uint8_t>, std::string> ArgumentReader::byte_array(std::string_view key) const {
    auto found = find(key);
    if (!found) {
        return std::unexpected(found.error());
    }
    // A JSON array such as [0, 255] or a binary value is accepted. Arrays like [256], [-1] or
    // [1.5] all fail with the range reason.
    auto bytes = bytes_from_json(**found);
    if (!bytes) {
        return std::unexpected(error(key, "expected an array of integers from 0 to 255"));
    }
    return std::move(*bytes);
}

std::expected<bool, std::string> ArgumentReader::boolean(std::string_view key) const {
    auto found = find(key);
    if (!found) {
        return std::unexpected(found.error());
    }
    if (!(*found)->is_boolean()) {
        return std::unexpected(error(key, "expected true or false"));
    }
    return (*found)->get<bool>();
}

std::expected<nlohmann::json, std::string> ArgumentReader::value(std::string_view key) const {
    auto found = find(key);
    if (!found) {
        return std::unexpected(found.error());
    }
    // Returns a copy, so the caller can parse or change it without touching the request.
    return **found;
}

std::expected<std::optional<nlohmann::json>, std::string> ArgumentReader::optional_value(
    std::string_view key) const {
    const auto* arguments = std::get_if<nlohmann::json>(&request_.body);
    if (arguments == nullptr) {
        return std::unexpected(error(key, "the command takes named arguments, not a byte body"));
    }
    // A null body counts as no arguments, so every optional key is absent. A required key would
    // still fail in find, because null is not an object.
    if (arguments->is_null()) {
        return std::nullopt;
    }
    if (!arguments->is_object()) {
        return std::unexpected(error(key, "the arguments are not an object"));
    }
    const auto found = arguments->find(key);
    if (found == arguments->end() || found->is_null()) {
        return std::nullopt;
    }
    return *found;
}

std::expected<const std::vector<std::uint8_t>*, std::string> ArgumentReader::byte_body() const {
    const auto* bytes = std::get_if<Bytes>(&request_.body);
    if (bytes == nullptr) {
        return std::unexpected(error("body", "the command takes the bytes of a file as its body"));
    }
    return bytes;
}

std::expected<std::string_view, std::string> ArgumentReader::header(std::string_view lower_case_name) const {
    // The name is looked up as given, so callers must pass the lower-case form the header map
    // stores.
    if (const auto found = optional_header(lower_case_name); found) {
        return *found;
    }
    return std::unexpected(error(lower_case_name, "missing required header " + std::string(lower_case_name)));
}

std::optional<std::string_view> ArgumentReader::optional_header(std::string_view lower_case_name) const {
    const auto* found = request_.header(lower_case_name);
    // The view points into the request's header map and is valid only while the request lives.
    return found != nullptr ? std::optional<std::string_view>(*found) : std::nullopt;
}

}  // namespace tollen::shell
