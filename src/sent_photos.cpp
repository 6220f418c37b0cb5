/*
 * Collects the pieces a page sends of each photo into one buffer per id, then hands the whole
 * buffer to a conversion. photo_piece reads a call's headers and body and passes them to
 * SentPhotos::add, which checks the piece and copies it in place; take moves a finished buffer out
 * and forgets its id. All photos sit in one list, oldest first, under one mutex. Each public
 * method first drops photos idle too long, so they expire only when the list is next used.
 */
#include "src/sent_photos.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "shell/commands/command_arguments.hpp"
#include "shell/commands/piece_order.hpp"
#include "src/own_command_replies.hpp"
#include "src/own_page_commands.hpp"
#include "support/decimal.hpp"

namespace tollen::host {
namespace {

using Refusal = SentPhotos::Refusal;

// The kind chosen here decides in photo_piece whether the page gets a fault or the "left" refusal.
std::unexpected<Refusal> fault(std::string reason) {
    return std::unexpected(Refusal{.kind = Refusal::Kind::Fault, .reason = std::move(reason)});
}

std::unexpected<Refusal> left_to_page(std::string reason) {
    return std::unexpected(Refusal{.kind = Refusal::Kind::LeftToPage, .reason = std::move(reason)});
}

// Rounds down: 16 << 20 gives "16 MiB", and anything under 1 MiB gives "0 MiB".
std::string in_mib(std::uint64_t bytes) {
    return std::to_string(bytes >> 20U) + " MiB";
}

constexpr std::string_view not_under_way =
    "no photo is sent under that id (its first piece did not come, it waited a minute for the next, a "
    "piece of it was refused, or newer photos took its place)";

// The header `name` of a piece, in decimal digits.
std::expected<std::uint64_t, std::string> piece_number(const shell::ArgumentReader& arguments,
                                                       std::string_view name) {
    const auto text = arguments.header(name);
    if (!text) {
        return std::unexpected(text.error());
    }
    // Text that parse_decimal refuses is reported with the header's name and the text as sent; a
    // missing header's error passes through unchanged.
    const auto number = support::parse_decimal<std::uint64_t>(*text);
    if (!number) {
        return std::unexpected(
            arguments.error(name, "not a whole number in decimal digits: " + std::string(*text)));
    }
    return *number;
}

}  // namespace

bool valid_sent_photo_id(std::string_view id) {
    // Compares ASCII ranges directly, so the result never depends on the locale.
    return !id.empty() && id.size() <= SentPhotos::max_id_size && std::ranges::all_of(id, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               c == '-';
    });
}

void SentPhotos::drop_idle(Clock::time_point now) {
    // Strictly greater, so a photo idle exactly `idle_limit` is kept until the next call.
    std::erase_if(photos_, [now](const Sending& photo) { return now - photo.touched > idle_limit; });
}

void SentPhotos::make_room(std::uint64_t total) {
    std::uint64_t declared = total;
    for (const auto& photo : photos_) {
        declared += photo.bytes.size();
    }
    // Counts the new photo's total with every kept photo's. It stops at `max_photos - 1`, leaving
    // a slot for the push that follows. For example, three photos of 100 MiB and a new one of 100
    // MiB give 400 MiB. Dropping the oldest leaves 300, the next leaves 200, and it stops there. A
    // new total above `max_declared_bytes` alone empties the list.
    while (!photos_.empty() && (photos_.size() >= max_photos || declared > max_declared_bytes)) {
        declared -= photos_.front().bytes.size();
        photos_.erase(photos_.begin());
    }
}

std::expected<void, Refusal> SentPhotos::add(const Piece& piece, Clock::time_point now) {
    // Checked before the lock: a bad id refuses without touching any photo.
    if (!valid_sent_photo_id(piece.id)) {
        return fault("a photo's id is 1 to " + std::to_string(max_id_size) + " letters, digits, '_' or '-'");
    }
    const std::scoped_lock lock(mutex_);
    drop_idle(now);
    auto found = std::ranges::find(photos_, piece.id, &Sending::id);
    // Lets go of the photo under this id, if any, so its later pieces are refused as not under
    // way.
    const auto refuse = [&](std::unexpected<Refusal> refusal) {
        if (found != photos_.end()) {
            photos_.erase(found);
        }
        return refusal;
    };
    if (piece.bytes.empty() || piece.bytes.size() > max_piece_bytes) {
        return refuse(fault("a piece holds 1 byte to " + in_mib(max_piece_bytes) + ", not " +
                            std::to_string(piece.bytes.size())));
    }
    if (piece.total == 0) {
        return refuse(fault("a photo of no bytes"));
    }
    if (piece.total > max_photo_bytes) {
        return refuse(
            left_to_page("a photo of more than " + in_mib(max_photo_bytes) + ", more than sent here"));
    }
    const shell::PiecePlace place{.offset = piece.offset, .size = piece.bytes.size(), .total = piece.total};
    if (piece.offset == 0) {
        if (found != photos_.end()) {
            return refuse(fault("a photo with that id is under way already"));
        }
        if (auto misplaced = shell::misplaced_piece(0, piece.total, place, "photo")) {
            // Returned directly, as no photo under this id exists yet to let go of.
            return fault(std::move(*misplaced));
        }
        // Made before the allocation, so the dropped buffers are freed before the new one is asked
        // for.
        make_room(piece.total);
        SentPhoto bytes;
        try {
            bytes.resize(piece.total);  // not filled: see SentPhoto
        } catch (const std::bad_alloc&) {
            return left_to_page("not enough memory for a photo of " + std::to_string(piece.total) + " bytes");
        }
        photos_.push_back(
            Sending{.id = std::string(piece.id), .bytes = std::move(bytes), .received = 0, .touched = now});
        // push_back may reallocate the vector, so the iterator is taken again.
        found = std::prev(photos_.end());
    } else {
        if (found == photos_.end()) {
            return fault(std::string(not_under_way));
        }
        // The piece is placed against what has come so far and the size fixed at the first piece.
        if (auto misplaced = shell::misplaced_piece(found->received, found->bytes.size(), place, "photo")) {
            return refuse(fault(std::move(*misplaced)));
        }
    }
    // Stays within the buffer only because the place was checked above.
    std::memcpy(found->bytes.data() + piece.offset, piece.bytes.data(), piece.bytes.size());
    found->received += piece.bytes.size();
    found->touched = now;
    return {};
}

std::expected<SentPhoto, std::string> SentPhotos::take(std::string_view id, Clock::time_point now) {
    const std::scoped_lock lock(mutex_);
    drop_idle(now);
    const auto found = std::ranges::find(photos_, id, &Sending::id);
    if (found == photos_.end()) {
        return std::unexpected(std::string(not_under_way));
    }
    const auto received = found->received;
    const auto total = found->bytes.size();
    // Moved out before the erase. The photo is forgotten even when it is not whole, so it cannot
    // be taken twice.
    auto bytes = std::move(found->bytes);
    photos_.erase(found);
    if (received < total) {
        return std::unexpected("no whole photo sent under that id: " + std::to_string(received) + " of its " +
                               std::to_string(total) + " bytes came");
    }
    return bytes;
}

std::size_t SentPhotos::under_way(Clock::time_point now) {
    const std::scoped_lock lock(mutex_);
    drop_idle(now);
    return photos_.size();
}

void photo_piece(shell::CommandRequest& request, const OwnPageEnvironment& environment) {
    // Taken at once, as the call is routed: on a task, pieces would be taken in no set order, and a piece is
    // only taken where the one before it ended.
    const shell::ArgumentReader arguments(request);
    const auto id = arguments.header("photo-id");
    // Each header is read only once the one before it was found, so the first failure among id,
    // offset and total is the one answered.
    const auto offset = id ? piece_number(arguments, "photo-offset") : std::unexpected(id.error());
    const auto total = offset ? piece_number(arguments, "photo-total") : std::unexpected(offset.error());
    const auto bytes = arguments.byte_body();
    if (!total || !bytes) {
        request.answer(shell::CommandReply::error(!total ? total.error() : bytes.error()));
        return;
    }
    const auto added =
        environment.sent.add({.id = *id, .offset = *offset, .total = *total, .bytes = **bytes});
    if (!added) {
        request.answer(added.error().kind == Refusal::Kind::LeftToPage
                           ? refusal_reply(request.name, RefusalKind::LeftToPage, added.error().reason)
                           : fault_reply(request.name, added.error().reason));
        return;
    }
    request.answer(shell::CommandReply::null());
}

}  // namespace tollen::host
