#pragma once

#include <cstdint>
#include <string>

// Local notifications with an id text under the user-info key "JqNoticfykey". Class-level operations; main
// thread only. MyOcHelper schedules and removes through the same operations.
class QzPushNotificationIOS {
  public:
    static constexpr const char* kIdKey = "JqNoticfykey";

    // Due `seconds` from now with the default sound, daily when repeatDaily is not 0. `text1` is not shown.
    static void addNoticfy(const std::string& text1, const std::string& body, std::uint32_t seconds,
                           const std::string& idText, std::uint32_t repeatDaily);
    // Resets the badge, then cancels the first scheduled notification (in fire order) whose id text is idText,
    // a daily one with all its repeats.
    static void removeNoticfy(const std::string& idText);

    // One notification as both schedulers build it: badge 1, the device's time zone. Not scheduled when the
    // body or the id is not valid UTF-8 (the platform cannot make text of it). False then.
    static bool schedule(const std::string& body, double seconds, const std::string& idText, bool sound,
                         bool repeatDaily);
};
