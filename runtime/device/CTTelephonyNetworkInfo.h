#pragma once

#include <optional>
#include <string>

// The subscriber's cellular provider; each field may be absent (no SIM, no network).
struct CTCarrier {
    std::optional<std::string> carrierName;
    std::optional<std::string> mobileCountryCode;
    std::optional<std::string> mobileNetworkCode;
};

inline constexpr const char* CTRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr const char* CTRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr const char* CTRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
inline constexpr const char* CTRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";

inline constexpr const char* kCTSIMSupportSIMStatusReady = "kCTSIMSupportSIMStatusReady";
inline constexpr const char* kCTSIMSupportSIMStatusNotInserted = "kCTSIMSupportSIMStatusNotInserted";

// Telephony facts of the simulated device: by default no carrier, no radio technology and no SIM status
// (which the callers read as inserted). Safe from any thread.
class CTTelephonyNetworkInfo {
  public:
    // Nothing when the device has no provider.
    std::optional<CTCarrier> subscriberCellularProvider() const;
    std::optional<std::string> currentRadioAccessTechnology() const;

    // The SIM status, absent when the platform does not tell.
    static std::optional<std::string> simStatus();

    // --- tests and the host's QZ_CARRIER ---
    static void setCarrier(std::optional<CTCarrier> carrier);
    static void setRadioAccessTechnology(std::optional<std::string> technology);
    static void setSIMStatus(std::optional<std::string> status);
    static void reset();
};

// The platform's name for the SIM status query.
inline std::optional<std::string> CTSIMSupportGetSIMStatus() {
    return CTTelephonyNetworkInfo::simStatus();
}
