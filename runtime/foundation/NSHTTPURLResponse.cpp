/*
 * Scans all header fields without stopping, so a later duplicate replaces an earlier one.
 */
#include "runtime/foundation/NSHTTPURLResponse.h"

#include <strings.h>

std::string NSHTTPURLResponse::valueForHTTPHeaderField(const std::string& name) const {
    std::string value;
    for (const auto& [k, v] : headers_)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) value = v;
    return value;
}
