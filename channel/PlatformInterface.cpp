/*
 * Turns the scripts' channel calls into changes of OstraBConfig and calls on the shared view
 * controller. receiveMsg records the player and the server, and openRecharge uses that identity
 * through the controller, so the identity messages must arrive before a recharge that is to carry
 * them. Of the calls that take a handler, initSDK and openLogin store it and the others release it
 * straight away. The remaining calls do nothing or answer with empty text.
 */
#include "channel/PlatformInterface.h"

#include <json/reader.h>

#include <cstdio>
#include <memory>

#include "channel/HalvoroXvwViewController.h"
#include "channel/OstraBConfig.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/foundation/JsonValue.h"

namespace {

// The id may be 0, the initial value of both handler slots. Without a script engine nothing is
// done.
void releaseHandler(int handler) {
    if (auto* engine = cocos2d::CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

// Only a number counts, by the number rule (truncated toward zero, saturating at 32 bits); anything else
// reads 0.
int numberMember(const Json::Value& object, const char* key) {
    // So 7.9 reads 7, while the string "7" reads 0.
    const Json::Value& v = qz::json::member(object, key);
    return v.isNumeric() ? qz::json::intValue(v) : 0;
}

std::string textMember(const Json::Value& object, const char* key) {
    const Json::Value& v = qz::json::member(object, key);
    return v.isString() ? v.asString() : std::string();
}

// Null for what is not JSON; jsoncpp may throw on pathological input (nesting), which counts the same. Text
// bytes pass as they are: a server name that is no UTF-8 is dropped where it is used, not the whole message.
Json::Value parse(const std::string& text) {
    Json::Value document;
    try {
        Json::CharReaderBuilder builder;
        // Text after the document makes the parse fail, so "{} x" counts as no JSON rather than as
        // an empty object.
        builder["failIfExtra"] = true;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &document, &errors)) return Json::Value();
    } catch (const std::exception&) {
        return Json::Value();
    }
    return document;
}

}  // namespace

PlatformInterface::~PlatformInterface() = default;

void PlatformInterface::initSDK(int handler) {
    OstraBConfig* config = OstraBConfig::shared();
    const int previous = config->getInitCallback();
    config->setInitCallback(handler);
    // Passing the same id again must not release the handler still in use. The slot already holds
    // the new id here, so it never names a released handler.
    if (previous != handler) releaseHandler(previous);
    HalvoroXvwViewController::shareLoginViewController()->initSDK();
}

void PlatformInterface::openLogin(int handler) {
    std::printf("PlatformInterface openLogin:%d", handler);
    std::fflush(stdout);
    OstraBConfig* config = OstraBConfig::shared();
    const int previous = config->getLoginCallback();
    config->setLoginCallback(handler);
    // The same rule as in initSDK: store first, then release only a different id.
    if (previous != handler) releaseHandler(previous);
}

void PlatformInterface::openRecharge(std::string) {
    HalvoroXvwViewController::shareLoginViewController()->openPayView();
}

void PlatformInterface::openUserCenter(bool) {}
void PlatformInterface::openWindows(int handler) {
    releaseHandler(handler);
}
void PlatformInterface::cardRecharge(int, int, int) {}
void PlatformInterface::cardRecharge(int, int, int, std::string, std::string, std::string) {}
void PlatformInterface::closeLogin() {}
void PlatformInterface::rechargeReceive(bool, std::string) {}
void PlatformInterface::takeHeartbeat(int handler, std::string) {
    releaseHandler(handler);
}
void PlatformInterface::ServerLogin(int) {}
void PlatformInterface::updateLevel(int handler) {
    releaseHandler(handler);
}
void PlatformInterface::updateNickName(std::string, int) {}
std::string PlatformInterface::getNickName() {
    return "";
}
void PlatformInterface::GameExit() {}
void PlatformInterface::failLogin(int, std::string) {}
void PlatformInterface::reqLogin(std::string, std::string) {}
void PlatformInterface::reqRegist(std::string, std::string) {}

void PlatformInterface::receiveMsg(std::string message) {
    const Json::Value document = parse(message);
    // May refer into document, which therefore has to outlive the switch.
    const Json::Value& data = qz::json::member(document, "_data");
    // Text that does not parse, or has no numeric function id, gives 0 and leaves the stored
    // identity as it was.
    switch (numberMember(document, "_functionId")) {
        case 2:
            OstraBConfig::shared()->setPlayer_id(numberMember(data, "playid"));
            break;
        case 3: {
            OstraBConfig* config = OstraBConfig::shared();
            // Both fields are overwritten together: a message without serverName clears the old
            // name instead of leaving it beside the new id.
            config->setServer_id(numberMember(data, "serverId"));
            config->setServer_name(textMember(data, "serverName"));
            break;
        }
        default:
            break;
    }
}

std::string PlatformInterface::conveyText(std::string) {
    return "";
}
