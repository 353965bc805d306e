#pragma once

#include <cstdint>
#include <string>

class QxHTTPConnection;

// What an asynchronous QxHTTPConnection request ends with: exactly one of the two, on the main thread. Both
// are optional; the defaults do nothing.
class QxHTTPConnectionDelegate {
  public:
    virtual ~QxHTTPConnectionDelegate() = default;
    // -1: the request could not be made, failed or timed out; -2: it finished without a body.
    virtual void didFailConnection(QxHTTPConnection& connection, std::int32_t errorCode,
                                   const std::string& userInfo) {}
    virtual void didFinishConnection(QxHTTPConnection& connection, const std::string& data,
                                     const std::string& userInfo) {}
};
