/*
 * Keeps the preferred language tag in the user defaults and maps it to the engine's language
 * constant. The setter writes a list of one tag under AppleLanguages, the getter reads the first
 * entry, and getCurrentLanguage splits that tag and matches its parts. Nothing is cached here, so
 * each call reads the defaults anew.
 */
#include <cctype>
#include <string>
#include <vector>

#include "runtime/engine/CCApplication.h"
#include "runtime/foundation/NSUserDefaults.h"

NS_CC_BEGIN

namespace {

struct LocaleComponents {
    std::string language, script;
};

// "zh-Hant-TW", "zh_Hant", "pt-BR", "en@calendar=x": the language code, and the script code when the second
// component is one (four letters).
LocaleComponents componentsOf(const std::string& identifier) {
    std::string id = identifier.substr(0, identifier.find('@'));
    std::vector<std::string> parts;
    size_t begin = 0;
    // Adds at least one part, so parts[0] below exists even for an empty identifier.
    for (;;) {
        size_t end = id.find_first_of("-_", begin);
        parts.push_back(id.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    LocaleComponents c;
    // The cast matters: a negative char passed to tolower is undefined behaviour.
    for (char ch : parts[0]) c.language += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (parts.size() > 1 && parts[1].size() == 4) {
        bool letters = true;
        for (char ch : parts[1]) letters = letters && std::isalpha(static_cast<unsigned char>(ch));
        if (letters) {
            c.script = parts[1];
            // "hANT" becomes "Hant", the spelling getCurrentLanguage compares with.
            c.script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c.script[0])));
            for (size_t i = 1; i < 4; ++i)
                c.script[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(c.script[i])));
        }
    }
    return c;
}

}  // namespace

void CCApplication::setPreferredLanguage(const std::string& tag) {
    Json::Value languages(Json::arrayValue);
    languages.append(tag);
    NSUserDefaults::standardUserDefaults().setGlobalDomainValue(languages, "AppleLanguages");
}

std::string CCApplication::getPreferredLanguage() {
    Json::Value languages = NSUserDefaults::standardUserDefaults().arrayForKey("AppleLanguages");
    // Empty text matches no code, so getCurrentLanguage then answers English.
    if (languages.empty() || !languages[0].isString()) return "";
    return languages[0].asString();
}

ccLanguageType CCApplication::getCurrentLanguage() {
    LocaleComponents c = componentsOf(getPreferredLanguage());
    // The script alone decides: "zh-Hant-HK" gives kLanguageChineseTW, while "zh-TW" has no
    // four-letter part and gives kLanguageChinese.
    if (c.language == "zh") return c.script == "Hant" ? kLanguageChineseTW : kLanguageChinese;
    static const struct {
        const char* code;
        ccLanguageType type;
    } kCodes[] = {
        {"en", kLanguageEnglish},   {"fr", kLanguageFrench},     {"it", kLanguageItalian},
        {"de", kLanguageGerman},    {"es", kLanguageSpanish},    {"nl", kLanguageDutch},
        {"ru", kLanguageRussian},   {"ko", kLanguageKorean},     {"ja", kLanguageJapanese},
        {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic},
    };
    for (const auto& k : kCodes)
        if (c.language == k.code) return k.type;
    return kLanguageEnglish;
}

NS_CC_END
