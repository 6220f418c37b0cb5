/*
 * Builds command replies, the one-shot Responder that delivers them, and the shell's error texts.
 * Every error factory stores the JSON alternative, which is what lets error_text read it back. A
 * Responder keeps its command name, sink and answered flag in shared state. Its destructor and
 * move assignment answer a still unanswered slot with the unanswered error.
 */
#include "shell/commands/command.hpp"

#include <atomic>
#include <utility>

#include "shell/json_text.hpp"

namespace tollen::shell {

CommandReply CommandReply::json(nlohmann::json value) {
    return {.outcome = Outcome::Success, .payload = std::move(value)};
}

CommandReply CommandReply::text(std::string text) {
    return {.outcome = Outcome::Success, .payload = TextReply{std::move(text)}};
}

CommandReply CommandReply::bytes(Bytes bytes) {
    return {.outcome = Outcome::Success, .payload = std::move(bytes)};
}

CommandReply CommandReply::error(std::string message) {
    return {.outcome = Outcome::Error, .payload = nlohmann::json(std::move(message))};
}

CommandReply CommandReply::error_value(nlohmann::json value) {
    return {.outcome = Outcome::Error, .payload = std::move(value)};
}

std::string CommandReply::error_text() const {
    if (!is_error()) {
        return {};
    }
    // A text error comes back as is, and any other error value as its JSON text.
    const auto& value = std::get<nlohmann::json>(payload);
    return value.is_string() ? value.get<std::string>() : json_text(value);
}

struct Responder::State {
    std::string command_name;
    ReplySink sink;
    std::atomic<bool> answered = false;
};

Responder::Responder(std::string command_name, ReplySink sink)
    : state_(std::make_shared<State>(std::move(command_name), std::move(sink))) {}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        Responder dropped(std::move(*this));  // an unanswered slot being replaced still answers
        state_ = std::move(other.state_);
    }
    return *this;
}

Responder::~Responder() {
    // A moved-from responder has a null state, so only the object that now holds the state can
    // answer here.
    if (state_ != nullptr && !state_->answered.load()) {
        answer(CommandReply::error(errors::unanswered(state_->command_name)));
    }
}

bool Responder::answer(CommandReply reply) {
    // The exchange sets the flag and returns its old value in one step, so of two threads
    // answering at once exactly one sees false and reaches the sink. A responder without a sink
    // still counts as answered.
    if (state_ == nullptr || state_->answered.exchange(true)) {
        return false;
    }
    if (state_->sink) {
        state_->sink(std::move(reply));
    }
    return true;
}

bool Responder::answered() const {
    return state_ != nullptr && state_->answered.load();
}

// The lookup needs a std::string key. No case folding happens, so a mixed-case name finds nothing.
const std::string* CommandRequest::header(std::string_view lower_case_name) const {
    const auto found = headers.find(std::string(lower_case_name));
    return found == headers.end() ? nullptr : &found->second;
}

namespace errors {

std::string command_not_found(std::string_view command) {
    return "command " + std::string(command) + " not found";
}

std::string invalid_argument(std::string_view command, std::string_view argument, std::string_view reason) {
    return "invalid argument `" + std::string(argument) + "` of command `" + std::string(command) +
           "`: " + std::string(reason);
}

std::string unanswered(std::string_view command) {
    return "command " + std::string(command) + " ended without an answer";
}

}  // namespace errors

}  // namespace tollen::shell
