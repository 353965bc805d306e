#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>

// A shared object of any class, remembered with the class it was handed over as: the sender and the objects of
// a notification's user info. Reading it back as another class gives null, so a receiver can tell the
// sender's class without a common base.
class NSObjectRef {
  public:
    NSObjectRef() = default;
    template <class T>
    NSObjectRef(std::shared_ptr<T> object)  // NOLINT: implicit on purpose, posting reads naturally
        : object_(std::const_pointer_cast<void>(std::static_pointer_cast<const void>(object))),
          type_(object ? &typeid(T) : nullptr) {}

    // The object when it was handed over as T, else null.
    template <class T>
    std::shared_ptr<T> as() const {
        if (!isKindOf<T>()) return nullptr;
        return std::static_pointer_cast<T>(object_);
    }
    template <class T>
    bool isKindOf() const {
        return type_ && std::type_index(*type_) == std::type_index(typeid(T));
    }

    const void* get() const { return object_.get(); }
    const std::shared_ptr<void>& shared() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    std::shared_ptr<void> object_;
    const std::type_info* type_ = nullptr;
};
