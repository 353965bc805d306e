/*
 * Reads a result URL in two stages: the outer form is checked through NSURL and again on the raw
 * text, then the query is taken apart one name=value piece at a time. The first check that fails
 * gives up the whole URL, so callers get all the values or none. Number checks are left to the
 * callers, which run parseInt32 on the decoded code.
 */
#include "runtime/providers/ProviderResultURL.h"

#include <algorithm>

#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/URLEscaping.h"

std::optional<std::map<std::string, std::string>> ProviderResultURL::parse(
    std::string_view url, std::string_view host, const std::vector<std::string>& known,
    const std::vector<std::string>& required) {
    if (url.empty() || url.size() > kMaxLength) return std::nullopt;
    auto parsed = NSURL::URLWithString(std::string(url));
    if (!parsed || parsed->scheme().empty() || !parsed->hasAuthority() || parsed->host() != host ||
        !parsed->user().empty() || parsed->port() != -1 || !parsed->path().empty() || parsed->hasFragment() ||
        !parsed->hasQuery())
        return std::nullopt;
    // The raw authority must be the host alone: "host:" or "@host" parse to the same host but are not ours.
    const std::string& text = parsed->absoluteString();
    const std::string expectedStart = parsed->scheme() + "://" + std::string(host) + "?";
    if (text.compare(0, expectedStart.size(), expectedStart) != 0) return std::nullopt;

    std::map<std::string, std::string> values;
    std::string_view query = parsed->query();
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        const std::size_t eq = piece.find('=');
        // The split is at the first "=", so result=a=b gives the value "a=b", and memo= gives an
        // empty one.
        if (piece.empty() || eq == std::string_view::npos) return std::nullopt;
        const std::string name(piece.substr(0, eq));
        // Names are compared before any decoding, so a known name written with percent escapes is
        // refused.
        if (std::find(known.begin(), known.end(), name) == known.end() || values.count(name))
            return std::nullopt;
        auto value = qz::url::percentDecode(piece.substr(eq + 1));
        if (!value || value->find('\0') != std::string::npos) return std::nullopt;
        values.emplace(name, std::move(*value));
        // The loop ends after a piece with no "&" behind it. A trailing "&" therefore leads to one
        // more round, whose empty piece is refused.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    for (const auto& name : required)
        if (!values.count(name)) return std::nullopt;
    return values;
}

std::optional<std::int32_t> ProviderResultURL::parseInt32(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Ten digits stay far below the limit of long long, so the sum cannot overflow before the
    // range check: "2147483648" is refused there, "-2147483648" passes. Leading zeros are allowed,
    // and "007" gives 7.
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::string ProviderResultURL::forRecord(const std::string& url) {
    if (url.size() <= kMaxLength) return url;
    // A URL of 5000 bytes becomes its first 4096 followed by "...(5000 bytes)".
    return url.substr(0, kMaxLength) + "...(" + std::to_string(url.size()) + " bytes)";
}
