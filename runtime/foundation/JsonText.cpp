/*
 * Converts between text and Json::Value through jsoncpp and reports failures by return value.
 * parse checks the encoding, then the bracket depth, and only then lets jsoncpp read the text. The
 * writers share one helper, which turns an exception into an empty string.
 */
#include "runtime/foundation/JsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

#include "runtime/foundation/JsonValue.h"

namespace qz::json {

namespace {

std::string write(const Json::Value& value, const char* indentation) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indentation;
    builder["emitUTF8"] = true;
    if (!*indentation) builder["commentStyle"] = "None";
    try {
        return Json::writeString(builder, value);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

bool parse(std::string_view text, Json::Value& out, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!isValidUtf8(text)) return fail("The data is not valid UTF-8 text.");
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["strictRoot"] = false;
    builder["allowSpecialFloats"] = false;
    builder["failIfExtra"] = true;
    // A repeated key is accepted and its later value wins: {"a":1,"a":2} gives 2.
    builder["rejectDupKeys"] = false;
    // jsoncpp's own limit throws; it stays above ours, which is checked first.
    builder["stackLimit"] = kMaxDepth + 8;
    // Depth first, without recursion: brackets outside strings.
    int depth = 0;
    // Brackets inside strings do not count, and an escaped quote does not end a string: ["[\"["]
    // reaches depth 1. Unbalanced brackets are left for jsoncpp to refuse.
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 256th open bracket passes and the 257th fails.
            if (++depth > kMaxDepth) return fail("The data is nested too deeply.");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &parsed, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
        ok = false;
    }
    if (!ok) return fail(errors.empty() ? std::string("The data is not JSON text.") : errors);
    // Assigned only on success, so a failed parse leaves the caller's value as it was.
    out = std::move(parsed);
    return true;
}

std::string writeCompact(const Json::Value& value) {
    return write(value, "");
}

std::string writePretty(const Json::Value& value) {
    return write(value, "  ");
}

std::string writeOrderedObject(const std::vector<std::pair<std::string, Json::Value>>& members) {
    std::string out = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i) out += ',';
        // Names go through the writer too, which quotes and escapes them. Members b = 1 and a = 2
        // give {"b":1,"a":2}; an empty list gives {}.
        out += writeCompact(Json::Value(members[i].first));
        out += ':';
        out += writeCompact(members[i].second);
    }
    out += '}';
    return out;
}

}  // namespace qz::json
