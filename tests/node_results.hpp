#pragma once

// Test support: runs a harness script of tests/ in Node and reads what it prints as one line
// "RESULTS <JSON>".

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tollen::test {

// Whether Node can be started; a test that needs it is skipped without.
[[nodiscard]] inline bool node_available() {
    return std::system("node --version > /dev/null 2>&1") == 0;
}

// Runs tests/<harness> with `arguments` (paths without spaces or quotes) in Node and answers the JSON of
// the last "RESULTS " line it printed, or, when there is none, all it printed as a JSON text.
[[nodiscard]] inline nlohmann::json node_results(const std::string& harness,
                                                 const std::vector<std::filesystem::path>& arguments) {
    std::string command = "node " + (std::filesystem::path(TOLLEN_TEST_SOURCE_DIR) / harness).string();
    for (const auto& argument : arguments) {
        command += " " + argument.string();
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return nullptr;
    }
    std::string output;
    char buffer[4096];
    while (const auto count = fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, count);
    }
    pclose(pipe);
    const auto marker = output.rfind("RESULTS ");
    return marker == std::string::npos ? nlohmann::json(output)
                                       : nlohmann::json::parse(output.substr(marker + 8), nullptr, false);
}

}  // namespace tollen::test
