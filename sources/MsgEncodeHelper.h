#pragma once

#include <string>

// The keyed byte unscrambler of message bodies. The same routine scrambles and unscrambles: the state
// restarts at the seed for every call, so decode(decode(s, n), n) gives back the first n bytes of s.
class MsgEncodeHelper {
  public:
    // Puts the first `len` bytes of data (len clamped to 0 .. data.size()) through the unscrambler.
    static std::string decode(const std::string& data, int len);
};
