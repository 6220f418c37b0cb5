/*
 * Writes the replies of the program's own commands: refusals as an error object with a kind and a
 * prefixed reason, faults as prefixed error text, packed byte replies, and held-file descriptions.
 */
#include "src/own_command_replies.hpp"

#include <nlohmann/json.hpp>

namespace tollen::host {
namespace {

std::string_view wire_name(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::LeftToPage:
            return "left";
        case RefusalKind::Damaged:
            return "damaged";
        case RefusalKind::Replaced:
            return "replaced";
        case RefusalKind::Refused:
            // Refused breaks out to the return below, which also covers any value outside the
            // enum.
            break;
    }
    return "refused";
}

std::string with_command(std::string_view command, std::string_view reason) {
    // "save_held_file" with "no such file is kept" gives "save_held_file: no such file is kept".
    return std::string(command) + ": " + std::string(reason);
}

}  // namespace

shell::CommandReply refusal_reply(std::string_view command, RefusalKind kind, std::string_view reason) {
    return shell::CommandReply::error_value(
        {{"kind", wire_name(kind)}, {"reason", with_command(command, reason)}});
}

shell::CommandReply fault_reply(std::string_view command, std::string_view reason) {
    return shell::CommandReply::error(with_command(command, reason));
}

shell::Bytes packed_files(std::initializer_list<std::span<const std::uint8_t>> files) {
    // Sized first so the bytes are allocated once: files of 3 and 5 bytes need 4+3+4+5 = 16 bytes.
    std::size_t total = 0;
    for (const auto file : files) {
        total += 4 + file.size();
    }
    shell::Bytes bytes;
    bytes.reserve(total);
    for (const auto file : files) {
        const auto size = static_cast<std::uint32_t>(file.size());
        // Most significant byte first: a 3-byte file is preceded by 00 00 00 03.
        for (const unsigned shift : {24U, 16U, 8U, 0U}) {
            bytes.push_back(static_cast<std::uint8_t>((size >> shift) & 0xFFU));
        }
        bytes.insert(bytes.end(), file.begin(), file.end());
    }
    return bytes;
}

shell::CommandReply held_file_reply(std::string_view id, std::size_t size) {
    return shell::CommandReply::json({{"held", id}, {"size", size}});
}

}  // namespace tollen::host
