/*
 * Checks one piece of a body sent in pieces against what has already arrived.
 */
#include "shell/commands/piece_order.hpp"

namespace tollen::shell {

std::optional<std::string> misplaced_piece(std::uint64_t received, std::uint64_t total,
                                           const PiecePlace& piece, std::string_view body) {
    const std::string body_name(body);
    if (piece.total != total) {
        return "a piece says another total than the " + body_name + "'s first piece";
    }
    if (piece.offset != received) {
        return "a piece at byte " + std::to_string(piece.offset) + " where byte " + std::to_string(received) +
               " comes next";
    }
    // Subtracting avoids overflowing received + size. With total 10 and received 4, a piece of 7
    // is refused and a piece of 6 fits.
    if (piece.size > total - received) {
        return "a piece goes past the " + body_name + "'s total of " + std::to_string(total) + " bytes";
    }
    return std::nullopt;
}

}  // namespace tollen::shell
