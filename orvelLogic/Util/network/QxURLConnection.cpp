/*
 * Walks the system's interface list for the IPv4 address of a named interface, with "error"
 * standing for every kind of failure.
 */
#include "orvelLogic/Util/network/QxURLConnection.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

std::string QxURLConnection::deviceIPAdress() {
    return addressOfInterface(kInterfaceName);
}

std::string QxURLConnection::getIPAddress() const {
    return addressOfInterface(kInterfaceName);
}

std::string QxURLConnection::addressOfInterface(const std::string& name) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "error";
    std::string address = "error";
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may come without an address, so the pointer is tested before its family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
        if (name != entry->ifa_name) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) address = text;
    }
    // The list belongs to the caller of getifaddrs; the address was copied out before this.
    freeifaddrs(list);
    return address;
}
