#pragma once

#include <string>

// The advertising identifier of the simulated device: all zeros until set (as a device with limited ad
// tracking answers). Safe from any thread.
class ASIdentifierManager {
  public:
    static ASIdentifierManager& sharedManager();

    std::string advertisingIdentifier() const;
    bool isAdvertisingTrackingEnabled() const;

    // Tests and the host's QZ_ADVERTISING_ID; "" restores the zeros (tracking off).
    void setAdvertisingIdentifier(const std::string& uuid);
    void reset() { setAdvertisingIdentifier(""); }
};
