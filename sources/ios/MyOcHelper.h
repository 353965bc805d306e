#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QzReachability;

// The device services that scripts reach by name through the native-call bridge:
//
//   CCLuaObjcBridge.callStaticMethod("MyOcHelper", "getNetworkType")
//   CCLuaObjcBridge.callStaticMethod("MyOcHelper", "addNoticfy", {info1 = "...", time1 = 60, str1 = "a"})
//   CCLuaObjcBridge.callStaticMethod("MyOcHelper", "removeOldFile:withNum", {folder, 3})
//
// registerWithBridge() puts the operations under the scripts' names. Keyed operations read their table's
// values the way the device reads a dictionary: numbers by the binding's number rule, text also as its
// leading integer; a key that is missing (or of a kind the operation cannot use) reads as "", 0 or false.
// Main thread only, synchronous inside the script's call; nothing raises.
class MyOcHelper {
  public:
    static void registerWithBridge();

    struct TextSize {
        int width = 0;
        int height = 0;
    };
    // One text in the named font ("Helvetica" for ""), at most 30 points high. No text: 0 by 0.
    static TextSize getTextSize(const std::string& fontName, int fontSize, const std::optional<std::string>& text);
    static void CopyToClipboard(const std::string& text);
    // Only an absolute http or https URL goes to the system (the browser); anything else is dropped.
    static void openBrower(const std::string& url);
    // The over-the-air install link for a manifest address given without its scheme; "" does nothing.
    static void updateAppVersion(const std::string& url);
    // 1 when the writable folder's file system has at least `needSpace` bytes the application may use.
    static int checkAvailableBlock(std::int64_t needSpace);
    static std::string getCurrentDeviceModel();
    static std::string modelForMachine(const std::string& machine);
    static std::string getNetworkType();
    // The device UUID, kept in the secret store under "DrovenpitUUID" and created on first use.
    static std::string getKeyChainValue();
    static std::string gen_uuid();
    static std::string get_device_info();
    // Not scheduled without an id (str1) or with text that is not valid UTF-8.
    static void addNoticfy(const std::string& info1, int time1, const std::optional<std::string>& str1, bool isAudio1);
    static void removeNoticfy(const std::string& idText);
    static void removeAllNotifycation();
    // Deletes the entry with the earliest modification date of a folder holding at least `count` entries. The
    // folder must be the home's Documents/, Library/Caches/ or tmp/ or lie inside one; links are never
    // followed (a link goes, its target stays). Always true.
    static bool removeOldFile(const std::string& folder, int count);

    // The one reachability probe of the process, made on first use with its notifier running.
    static std::shared_ptr<QzReachability> reachability();
};
