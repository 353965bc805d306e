#pragma once

#include <json/value.h>

#include <map>
#include <string>

#include "runtime/foundation/NSObjectRef.h"

// One posted notification: its name, the sender (may be empty) and the user info: plain values, plus objects
// under keys for the posters that hand over a record.
struct NSNotification {
    std::string name;
    NSObjectRef object;
    Json::Value userInfo;  // null when there is none
    std::map<std::string, NSObjectRef> userInfoObjects;

    // The user info's object under `key` when it was handed over as T, else null.
    template <class T>
    std::shared_ptr<T> userInfoObject(const std::string& key) const {
        auto it = userInfoObjects.find(key);
        return it == userInfoObjects.end() ? nullptr : it->second.as<T>();
    }
};
