/*
 * Sets and looks up header fields without regard to case; setting erases all matches before
 * appending, so a name holds at most one value.
 */
#include "runtime/foundation/NSURLRequest.h"

#include <strings.h>

#include <algorithm>

void NSURLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& name) {
    headers_.erase(std::remove_if(headers_.begin(), headers_.end(),
                                  [&](const auto& h) { return strcasecmp(h.first.c_str(), name.c_str()) == 0; }),
                   headers_.end());
    if (!value.empty()) headers_.emplace_back(name, value);
}

std::string NSURLRequest::valueForHTTPHeaderField(const std::string& name) const {
    for (const auto& [k, v] : headers_)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    // An absent field and a removed one both read as empty.
    return {};
}
