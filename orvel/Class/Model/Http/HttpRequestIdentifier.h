#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"

// The tag of one encrypted request: a new UUID text (the key of the API client's requests table), the request
// type, the delegate (weak; cleared when the request is forgotten) and the caller's identifier text. The
// delegate may be read and cleared from any thread; the rest does not change after creation.
class HttpRequestIdentifier {
  public:
    static std::shared_ptr<HttpRequestIdentifier> requestIdentifierWithRequestType(std::int32_t type,
                                                                                  std::weak_ptr<HttpDelegate> delegate,
                                                                                  std::string identifier);
    HttpRequestIdentifier(std::int32_t type, std::weak_ptr<HttpDelegate> delegate, std::string identifier);

    const std::string& uuid() const { return uuid_; }
    std::int32_t requestType() const { return requestType_; }
    std::weak_ptr<HttpDelegate> httpDelegate() const;
    void setHttpDelegate(std::weak_ptr<HttpDelegate> delegate);
    const std::string& httpIdentifier() const { return httpIdentifier_; }
    // Carried, never set by the client.
    const Json::Value& others() const { return others_; }
    void setOthers(Json::Value others) { others_ = std::move(others); }

    // uuid, type, delegate and identifier, one a line.
    std::string description() const;

  private:
    const std::string uuid_;
    const std::int32_t requestType_;
    mutable std::mutex mutex_;
    std::weak_ptr<HttpDelegate> httpDelegate_;
    const std::string httpIdentifier_;
    Json::Value others_;
};
