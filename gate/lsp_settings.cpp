// Reading the settings.
#include "lsp_settings.h"

#include "json_writer.h"

namespace {

// Tab stops as --tab-width takes them.
constexpr int kMaxTabWidth = 16;

// The value is shown as JSON, and `wanted` ends the sentence, so it reads as what the setting
// takes.
std::string complaint(const char* name, const JsonValue& value, const char* wanted)
{
    return std::string("quillet: the setting ") + name + " is " + toJson(value) + ": it takes " +
           wanted + "; its default is used";
}

}  // namespace

ServerSettings readSettings(const JsonValue& value, const ServerSettings& base,
                            std::vector<std::string>& complaints)
{
    const JsonValue* const section = value.find("quillet");
    // A "quillet" that holds no object is passed over, and the members beside it are read instead.
    if (section != nullptr && section->kind() == JsonValue::Kind::object)
        return readSettings(*section, base, complaints);
    ServerSettings settings = base;
    // A null or an array, say, leaves `base` as it is, without a complaint.
    if (value.kind() != JsonValue::Kind::object)
        return settings;
    if (const JsonValue* const tabWidth = value.find("tabWidth")) {
        const int64_t* const number = tabWidth->get<int64_t>();
        // Reset before the check, so that a value given never falls back to the one in `base`: 17
        // gives 0 and a complaint, null gives 0 silently.
        settings.tabWidth = 0;
        if (number != nullptr && *number >= 1 && *number <= kMaxTabWidth)
            settings.tabWidth = static_cast<int>(*number);
        else if (tabWidth->kind() != JsonValue::Kind::null)
            complaints.push_back(complaint("tabWidth", *tabWidth, "a whole number from 1 to 16"));
    }
    if (const JsonValue* const baseline = value.find("baseline")) {
        const std::string* const file = baseline->get<std::string>();
        // As with tabWidth, null clears the baseline of `base` without a complaint.
        settings.baseline = file != nullptr ? *file : std::string();
        if (file == nullptr && baseline->kind() != JsonValue::Kind::null)
            complaints.push_back(complaint("baseline", *baseline, "the name of a file"));
    }
    return settings;
}
