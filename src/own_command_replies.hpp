#pragma once

// The replies of the program's own page commands, as the page reads them (web/shell/host.ts): the one
// place where their layout is written on this side.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "shell/commands/command.hpp"

namespace tollen::host {

// Why a command did not do what the page asked, where that is no fault of the host or the page.
enum class RefusalKind {
    LeftToPage,  // a photo the page's own decoder is to convert ("left")
    Damaged,     // a photo the decoder found damaged: the page refuses it too ("damaged")
    Refused,     // a call from another page, a file no longer kept ("refused")
    Replaced,    // a conversion a newer one of the same job replaced: its answer is of no use ("replaced")
};

// The refusal as an error value the page tells apart from a fault's error text:
// {"kind": "left" | "damaged" | "refused", "reason": "<command>: <reason>"}.
[[nodiscard]] shell::CommandReply refusal_reply(std::string_view command, RefusalKind kind,
                                                std::string_view reason);

// A fault (a bad argument, a failed write, an encoder's error): an error text "<command>: <reason>".
[[nodiscard]] shell::CommandReply fault_reply(std::string_view command, std::string_view reason);

// Several files in one byte reply: each after its length in four bytes, most significant first.
[[nodiscard]] shell::Bytes packed_files(std::initializer_list<std::span<const std::uint8_t>> files);

// A file the host keeps for the page: {"held": its id, "size": its bytes}.
[[nodiscard]] shell::CommandReply held_file_reply(std::string_view id, std::size_t size);

}  // namespace tollen::host
