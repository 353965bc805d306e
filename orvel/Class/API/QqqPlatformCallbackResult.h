#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the front end reports to the channel layer. Numbers start at 0 and texts at nil.
struct QqqPlatformCallbackResult {
    enum Result : std::int32_t { Success = 0, Failure = 1, Cancelled = 2 };
    enum RechargeType : std::int32_t { Wallet = 0, BankCard = 1, Tenpay = 2, PhoneCard = 3, WeChat = 4 };
    enum ErrorCode : std::int32_t { ServiceUnderMaintenance = 1001, NetworkFailure = 8000 };

    std::int32_t result = 0;
    std::optional<std::string> userId;     // login results
    std::optional<std::string> userName;   // login results
    std::optional<std::string> timeStamp;  // login results
    std::optional<std::string> sign;       // login results
    std::int32_t rechargeType = 0;
    std::int32_t errorCode = 0;               // init results
    std::optional<std::string> errorMessage;  // init results
};
