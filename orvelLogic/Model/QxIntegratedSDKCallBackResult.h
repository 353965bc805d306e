#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One result of the integration layer, carried by its notifications. Numbers start at 0 and texts at nil.
class QxIntegratedSDKCallBackResult {
  public:
    enum Result : std::int32_t { Success = 0, Failure = 1, Pending = 2 };
    static constexpr const char* kUnderMaintenance = "xvPlatformUnderMaintenance";
    static constexpr const char* kNetworkError = "xvPlatformNetworkError";

    std::int32_t result = 0;  // 0 success, 1 failure, 2 payment pending
    std::optional<std::string> userId;
    std::optional<std::string> nickName;
    std::optional<std::string> customUserPassword;  // never set
    std::optional<std::string> errorCode;           // init failures
    std::optional<std::string> errorMessage;        // init failures
    std::int32_t callBackIdentifier = 0;            // never set
    std::optional<std::string> loginToken;          // never set
};
