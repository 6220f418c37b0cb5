#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context/command_access.hpp"
#include "shell/page/page_session.hpp"

namespace tollen::shell {

// A raw byte body or a byte reply.
using Bytes = std::vector<std::uint8_t>;

// Named text values sent with a command. Names are stored in lower case (transport header names are
// case-insensitive); look them up in lower case.
using CommandHeaders = std::map<std::string, std::string>;

// Where the calling page came from: one of the program's own pages (served from the asset scheme) or
// any other address.
enum class PageOrigin { Local, Remote };

// The arguments of a command: a JSON value (normally an object of named arguments) or a raw byte body.
using CommandBody = std::variant<nlohmann::json, Bytes>;

// A successful reply given as text rather than JSON.
struct TextReply {
    std::string text;

    bool operator==(const TextReply&) const = default;
};

// The one answer to a command: success with a JSON value, a text or bytes; or an error value (normally
// a text), with which the page's call is rejected.
struct CommandReply {
    enum class Outcome { Success, Error };
    using Payload = std::variant<nlohmann::json, TextReply, Bytes>;

    Outcome outcome = Outcome::Success;
    Payload payload = nlohmann::json();  // for an error: always the JSON alternative

    static CommandReply json(nlohmann::json value);
    static CommandReply null() { return json(nullptr); }
    static CommandReply text(std::string text);
    static CommandReply bytes(Bytes bytes);
    static CommandReply error(std::string message);
    static CommandReply error_value(nlohmann::json value);

    [[nodiscard]] bool is_error() const { return outcome == Outcome::Error; }
    // The error text, or the error value's JSON text when it is not a string; empty for a success.
    [[nodiscard]] std::string error_text() const;
};

// Receives the reply of one request; called exactly once, on whatever thread answered.
using ReplySink = std::function<void(CommandReply)>;

// The one-shot reply slot of a request. Move-only; answer() may be called from any thread; only the first
// answer goes through, later ones are ignored. A responder destroyed without an answer answers an error
// saying that the command ended without one, so no request is left hanging.
class Responder {
public:
    Responder() = default;
    Responder(std::string command_name, ReplySink sink);
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    // Returns whether this call delivered the reply (false when already answered or empty).
    bool answer(CommandReply reply);
    [[nodiscard]] bool answered() const;
    // True for a default-constructed or moved-from responder: it answers nothing.
    [[nodiscard]] bool empty() const { return state_ == nullptr; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

// One command from a page, as the shell hands it to a service or to the program's own handler. The
// receiver owns it and answers it exactly once through `responder`.
struct CommandRequest {
    std::string name;  // as sent, compared byte for byte
    CommandBody body = nlohmann::json::object();
    CommandHeaders headers;
    std::string window_label;
    std::string webview_label;
    std::string page_url;
    PageOrigin origin = PageOrigin::Remote;
    // The entries of the command access table that allowed the call; none for the program's own commands.
    std::vector<context::CommandGrant> grants;
    // The page that made the call, with what the host keeps for it; null for a call from no page (tests).
    std::shared_ptr<PageSession> page;
    Responder responder;

    // Convenience: answer through the responder.
    bool answer(CommandReply reply) { return responder.answer(std::move(reply)); }
    // The header value for a lower-case name, or nullptr.
    [[nodiscard]] const std::string* header(std::string_view lower_case_name) const;
};

// The error texts of the shell, one place for their wording (the access test has its own).
namespace errors {
std::string command_not_found(std::string_view command);
std::string invalid_argument(std::string_view command, std::string_view argument, std::string_view reason);
std::string unanswered(std::string_view command);
}  // namespace errors

}  // namespace tollen::shell
