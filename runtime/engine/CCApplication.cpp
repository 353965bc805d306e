#include "runtime/engine/CCApplication.h"

#include <mutex>

#include "runtime/engine/CCDirectorCaller.h"

NS_CC_BEGIN

CCApplication* CCApplication::sm_pSharedApplication = nullptr;

namespace {
std::mutex g_languageMutex;
std::string& preferredLanguage() {
    static std::string tag = "en";
    return tag;
}
}  // namespace

CCApplication::CCApplication() {
    sm_pSharedApplication = this;
}

CCApplication::~CCApplication() {
    if (sm_pSharedApplication == this) sm_pSharedApplication = nullptr;
}

CCApplication* CCApplication::sharedApplication() {
    return sm_pSharedApplication;
}

void CCApplication::setAnimationInterval(double seconds) {
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(seconds);
}

void CCApplication::setPreferredLanguage(const std::string& tag) {
    std::lock_guard<std::mutex> lock(g_languageMutex);
    preferredLanguage() = tag;
}

std::string CCApplication::getPreferredLanguage() {
    std::lock_guard<std::mutex> lock(g_languageMutex);
    return preferredLanguage();
}

ccLanguageType CCApplication::getCurrentLanguage() {
    std::string tag = getPreferredLanguage();
    std::string code = tag.substr(0, tag.find_first_of("-_"));
    static const struct {
        const char* code;
        ccLanguageType type;
    } kCodes[] = {
        {"zh", kLanguageChinese},  {"en", kLanguageEnglish},   {"fr", kLanguageFrench},
        {"it", kLanguageItalian},  {"de", kLanguageGerman},    {"es", kLanguageSpanish},
        {"nl", kLanguageDutch},    {"ru", kLanguageRussian},   {"ko", kLanguageKorean},
        {"ja", kLanguageJapanese}, {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese},
        {"ar", kLanguageArabic},
    };
    for (const auto& c : kCodes)
        if (code == c.code) return c.type;
    return kLanguageEnglish;
}

TargetPlatform CCApplication::getTargetPlatform() {
    return kTargetIphone;
}

int CCApplication::run() {
    if (applicationDidFinishLaunching()) CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

NS_CC_END
