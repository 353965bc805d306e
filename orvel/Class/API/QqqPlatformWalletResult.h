#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// The wallet's result dictionary, read: status 9000 means paid. Only a 9000 result is split into the signed
// text, the signature type and the signature; a missing marker or an unclosed quote leaves the later parts
// empty, which no signature check accepts.
struct QqqPlatformWalletResult {
    static constexpr std::int32_t kPaid = 9000;

    std::int32_t statusCode = 0;
    std::string statusMessage;
    std::string resultString;  // the signed text
    std::string signType;
    std::string signString;  // Base64

    // From {"resultStatus", "memo", "result"}; members of another kind read as missing.
    static QqqPlatformWalletResult fromResultDictionary(const Json::Value& result);
};
