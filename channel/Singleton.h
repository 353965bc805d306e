#pragma once

#include <iostream>

// One process-wide record of type T, made on first use. The "new "/"del " lines on standard output mark its
// birth and death with its address. Main thread only.
template <class T>
class Singleton {
  public:
    static T* shared() {
        if (!shared_) {
            shared_ = new T();
            shared_->initInstance();
        }
        return shared_;
    }

    virtual ~Singleton() { std::cout << "del " << static_cast<const void*>(this) << std::endl; }

    virtual void destoryInstance() {
        if (shared_) shared_->finiInstance();
        shared_ = nullptr;
    }
    virtual void initInstance() {}
    // The pointer is cleared before the record goes, so shared() never hands out a deleted one.
    virtual void finiInstance() {
        T* instance = shared_;
        shared_ = nullptr;
        delete instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

  protected:
    Singleton() { std::cout << "new " << static_cast<const void*>(this) << std::endl; }

  private:
    static inline T* shared_ = nullptr;
};
