#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/commands/command.hpp"

namespace tollen::shell {

// The shell's argument reader: takes one named argument from a request's JSON argument object. Every
// failure is the invalid-argument error, naming the argument and the command, then the reason (a missing
// key, a wrong type or range, or a raw byte body instead of named arguments).
class ArgumentReader {
public:
    explicit ArgumentReader(const CommandRequest& request) : request_(request) {}

    [[nodiscard]] std::expected<std::string, std::string> text(std::string_view key) const;
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> byte_array(
        std::string_view key) const;
    [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view key) const;
    // The raw JSON value of a key (for an argument parsed into a struct); a missing key is an error.
    [[nodiscard]] std::expected<nlohmann::json, std::string> value(std::string_view key) const;
    // Like value(), but a missing key or a null gives none.
    [[nodiscard]] std::expected<std::optional<nlohmann::json>, std::string> optional_value(
        std::string_view key) const;

    // The raw byte body of a command that takes one (the bytes stay in the request).
    [[nodiscard]] std::expected<const std::vector<std::uint8_t>*, std::string> byte_body() const;
    // The header `lower_case_name` sent with the call; its absence is an error naming it.
    [[nodiscard]] std::expected<std::string_view, std::string> header(std::string_view lower_case_name) const;
    // Like header(), but its absence gives none.
    [[nodiscard]] std::optional<std::string_view> optional_header(std::string_view lower_case_name) const;

    // The invalid-argument error for `key` with a reason.
    [[nodiscard]] std::string error(std::string_view key, std::string_view reason) const;

private:
    [[nodiscard]] std::expected<const nlohmann::json*, std::string> find(std::string_view key) const;

    const CommandRequest& request_;
};

// Bytes from a JSON array whose every element is an integer from 0 to 255, or from a JSON binary value
// (as which the bridge hands over such an array); none otherwise.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> bytes_from_json(const nlohmann::json& value);
// The same, moving the bytes out of a binary value instead of copying them.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> take_bytes(nlohmann::json& value);

}  // namespace tollen::shell
