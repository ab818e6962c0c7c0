// What the check room's commands share: view trees read from files, and the verify report's page.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host/cli/command_table.hpp"

namespace host {

// `text` as JSON, refused past the nesting any document the host reads has (512 levels) before
// the reader's recursion could exhaust the stack; throws InputError naming `path`.
nlohmann::json parseBoundedJson(const std::string& text, const std::string& path);

// Whether CI is set: to anything but empty, "0" or "false".
bool inContinuousIntegration();

// `text` as a view tree, refused past the nesting any printed tree has; throws InputError
// naming `path`.
nlohmann::json parseTree(const std::string& text, const std::string& path);
nlohmann::json readTree(const std::string& path);

// The report page from report entries; image paths are relative to the page.
std::string reportPage(const nlohmann::json& entries, const std::string& note);

Command diffCommand();
std::vector<Command> reportCommands();

}  // namespace host
