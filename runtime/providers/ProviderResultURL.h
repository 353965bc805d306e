#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The strict reading of a result URL handed back to a provider stand-in. Result URLs come from outside the
// application, so anything not exactly of the expected form is refused whole:
//   <scheme>://<host>?name=value&...   no user, port, path or fragment; the host compared exactly;
//   each name one of the known ones, each at most once, the required ones present; no empty pieces;
//   values percent-decoded (a "+" stays a "+"), valid UTF-8 without zero bytes;
//   at most kMaxLength bytes in all.
class ProviderResultURL {
  public:
    static constexpr std::size_t kMaxLength = 4096;

    // Decoded values by name, or none when the URL is refused.
    static std::optional<std::map<std::string, std::string>> parse(std::string_view url,
                                                                   std::string_view host,
                                                                   const std::vector<std::string>& known,
                                                                   const std::vector<std::string>& required);
    // A 32-bit decimal integer written plainly: an optional "-" and 1 to 10 digits, in range. None otherwise.
    static std::optional<std::int32_t> parseInt32(std::string_view text);
    // A URL as records keep it: cut after kMaxLength bytes, with its full length noted.
    static std::string forRecord(const std::string& url);
};
