#pragma once

#include <cstdint>
#include <string>

// What the WeChat client stand-in hands back for a result URL.
struct WeChatResponse {
    enum class Kind { Pay, Message };  // a pay response, or the answer to another kind of request
    Kind kind = Kind::Pay;
    std::int32_t errorCode = 0;  // 0: done (paid)
    std::string errorText;
    bool operator==(const WeChatResponse&) const = default;
};

// Receives the responses; held weakly by the client.
class WeChatResponseDelegate {
  public:
    virtual ~WeChatResponseDelegate() = default;
    virtual void onResp(const WeChatResponse& response) = 0;
};
