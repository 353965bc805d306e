#pragma once

#include <string>

// Edit filters of the sign-in screens' text fields, asked with the replacement of every typed character,
// paste or deletion. Every field there is joined into a "|"-separated request value (and the remembered
// record), so a "|" would shift the server's fields: no field takes one.
class KTextFilter {
  public:
    // Deleting or one ASCII character other than a space and "|"; refuses non-ASCII text and any paste of two
    // or more bytes.
    static bool allowsOneByteEdit(const std::string& replacement);
    // Anything without a "|".
    static bool allowsEdit(const std::string& replacement);
};
