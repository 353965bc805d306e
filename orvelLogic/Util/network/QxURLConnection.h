#pragma once

#include <string>

// The device's IPv4 address on its primary network interface. Nothing calls it.
class QxURLConnection {
  public:
    static constexpr const char* kInterfaceName = "en0";

    // The dotted address of "en0" (the last one listed), or "error" when there is none or the list cannot be
    // read.
    static std::string deviceIPAdress();
    std::string getIPAddress() const;

    // The same for any interface name.
    static std::string addressOfInterface(const std::string& name);
};
