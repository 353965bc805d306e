#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

class HttpClientRequest;

// Receiver of the answers of encrypted account API requests. Every callback is optional (a delegate that does
// not override one gets nothing) and runs on the main thread with the request, a value, the request type and
// the caller's identifier text. The API client holds its delegates weakly: a destroyed delegate hears nothing.
class HttpDelegate {
  public:
    virtual ~HttpDelegate() = default;
    // The answer's `data` member, for the types up to 22.
    virtual void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                                    const std::string& identifier) {}
    // The whole answer, for types above 22.
    virtual void didRequestWithResponseData(HttpClientRequest& request, const Json::Value& response,
                                            std::int32_t type, const std::string& identifier) {}
    // A failure text ("" when the answer carried no message).
    virtual void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                                      const std::string& requestIdentifier) {}
};
