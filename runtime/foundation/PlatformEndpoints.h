#pragma once

#include <string>

// The addresses of the platform's servers, from the build settings. The launch may point every one of them at one
// server (QZ_PLATFORM_SERVER): its scheme, host and port replace each address's, the paths stay. Any thread.
class PlatformEndpoints {
  public:
    static std::string accountApiRoot();      // ends in "/"
    static std::string eventLogRoot();        // followed by "?ct=event_log&ac=event"
    static std::string logReportRoot();       // followed by "?"
    static std::string integrationApiBase();  // ends in "/platform_api/"

    // "http://HOST:PORT" or "https://HOST:PORT" (a trailing "/" allowed, nothing else). False with a reason, and
    // nothing changed, for anything else.
    static bool setServer(const std::string& server, std::string& error);
    // Tests: back to the build settings.
    static void reset();
};
