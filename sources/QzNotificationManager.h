#pragma once

#include <cstdint>
#include <string>

// Local notifications for the scripts with numeric ids ("DrovenpitNoticfy_<id>") and an optional daily
// repeat, over QzPushNotificationIOS. One object, created on first use, holding no state. Main thread only.
class QzNotificationManager {
  public:
    static QzNotificationManager* getNotificationManager();

    static std::string idText(int id);

    void addNoticfy(const std::string& text1, const std::string& body, std::uint32_t seconds,
                    std::uint32_t repeatDaily, int id);
    void removeNoticfy(int id);

  private:
    QzNotificationManager() = default;
};
