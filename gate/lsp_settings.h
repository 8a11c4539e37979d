// The server's settings, from the client's initializationOptions and its section "quillet"
// of workspace/configuration: the indentation step of the mends and a baseline file.
#pragma once

#include <string>
#include <vector>

#include "json_value.h"

struct ServerSettings {
    int tabWidth = 0;      // 0: each file's own step
    std::string baseline;  // a file, relative to the first workspace folder; empty for none

    bool operator==(const ServerSettings&) const = default;
};

// The settings an object gives, those it leaves out as in `base`: a member "quillet" holding
// an object is read in its place. An invalid value takes its default, and adds a complaint
// for the user.
ServerSettings readSettings(const JsonValue& value, const ServerSettings& base,
                            std::vector<std::string>& complaints);
