#pragma once

#include <string>
#include <string_view>

// Form-style percent encoding of a text's UTF-8 bytes: letters, digits and -._~ stay, a space becomes "+",
// every other byte %XX (upper case).
std::string urlencode(std::string_view text);
