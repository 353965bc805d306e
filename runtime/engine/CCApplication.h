#pragma once

#include <string>

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

enum ccLanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese,
    kLanguageFrench,
    kLanguageItalian,
    kLanguageGerman,
    kLanguageSpanish,
    kLanguageDutch,
    kLanguageRussian,
    kLanguageKorean,
    kLanguageJapanese,
    kLanguageHungarian,
    kLanguagePortuguese,
    kLanguageArabic,
    kLanguageChineseTW,  // Chinese in the Traditional script
};

enum TargetPlatform {
    kTargetWindows,
    kTargetLinux,
    kTargetMacOS,
    kTargetAndroid,
    kTargetIphone,
    kTargetIpad,
};

// The engine application. The one instance registers itself as the shared application when constructed
// (it is usually a static object that exists before main runs).
class CCApplication {
  public:
    CCApplication();
    virtual ~CCApplication();
    CCApplication(const CCApplication&) = delete;
    CCApplication& operator=(const CCApplication&) = delete;

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // The frame driver's interval.
    virtual void setAnimationInterval(double seconds);
    // From the first entry of the user default "AppleLanguages". Defined with the engine additions.
    virtual ccLanguageType getCurrentLanguage();
    virtual TargetPlatform getTargetPlatform();

    // Calls applicationDidFinishLaunching() and, when it answers true, starts the frame driver. Returns 0.
    int run();

    static CCApplication* sharedApplication();

    // The first preferred language tag of the device (for example "zh-Hans", "en"), "en" until set: the
    // first entry of the device's "AppleLanguages" user default. Defined with the engine additions.
    static void setPreferredLanguage(const std::string& tag);
    static std::string getPreferredLanguage();

  private:
    static CCApplication* sm_pSharedApplication;
};

NS_CC_END
