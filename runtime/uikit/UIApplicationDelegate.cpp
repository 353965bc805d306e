/*
 * Maps class names to factories behind one mutex, so that a delegate can be registered by name and
 * later created from that name.
 */
#include "runtime/uikit/UIApplicationDelegate.h"

#include <map>
#include <mutex>

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, UIApplicationDelegate::Factory> factories;
};
Registry& registry() {
    // Built on first use, so static initialisers in other files can register classes safely.
    static Registry r;
    return r;
}
}  // namespace

void UIApplicationDelegate::registerClass(const std::string& className, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // An empty factory removes the name, so createInstance never finds one it cannot call.
    if (!factory) {
        r.factories.erase(className);
        return;
    }
    r.factories[className] = std::move(factory);
}

bool UIApplicationDelegate::isClassRegistered(const std::string& className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(className) != 0;
}

std::shared_ptr<UIApplicationDelegate> UIApplicationDelegate::createInstance(const std::string& className) {
    Factory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(className);
        if (it == r.factories.end()) return nullptr;
        // Copied, so it stays valid after unlocking even if the name is replaced.
        factory = it->second;
    }
    return factory();  // outside the lock: a constructor may register further classes
}
