/*
 * Reads a whole resource file through the file utilities and deciphers it when it carries the
 * published cipher's tag. The cipher is static state behind a mutex, handed out as a shared
 * pointer to a constant copy, so a read in progress keeps its snapshot even if another thread
 * replaces or withdraws the cipher meanwhile.
 */
#include "engine-additions/WqHelperFunc.h"

#include <cstring>

#include "runtime/engine/CCFileUtils.h"

NS_CC_BEGIN

std::mutex WqHelperFunc::s_cipherMutex;
const void* WqHelperFunc::s_cipherOwner = nullptr;
std::shared_ptr<const qz::lua::ScriptCipher> WqHelperFunc::s_cipher;

void WqHelperFunc::publishCipher(const void* owner, const qz::lua::ScriptCipher& cipher) {
    // Copied before the lock is taken, so readers do not wait for the copying.
    auto copy = std::make_shared<const qz::lua::ScriptCipher>(cipher);
    std::lock_guard lock(s_cipherMutex);
    s_cipherOwner = owner;
    s_cipher = std::move(copy);
}

void WqHelperFunc::withdrawCipher(const void* owner) {
    std::lock_guard lock(s_cipherMutex);
    // If A publishes, then B, a late withdrawal by A leaves B's cipher in place.
    if (owner != s_cipherOwner) return;
    s_cipherOwner = nullptr;
    s_cipher.reset();
}

std::shared_ptr<const qz::lua::ScriptCipher> WqHelperFunc::cipherSnapshot() {
    std::lock_guard lock(s_cipherMutex);
    if (s_cipher) return s_cipher;
    // Built once and shared, so callers get a non-null pointer and need no test.
    static const auto disabled = std::make_shared<const qz::lua::ScriptCipher>();
    return disabled;
}

std::unique_ptr<unsigned char[]> WqHelperFunc::getFileData(const char* path, const char* mode,
                                                           unsigned long* size) {
    if (size) *size = 0;
    if (!path || !*path) return nullptr;
    unsigned long length = 0;
    std::unique_ptr<unsigned char[]> data =
        CCFileUtils::sharedFileUtils()->getFileData(path, mode ? mode : "rb", &length);
    if (!data || length == 0) return nullptr;

    // A file shorter than the tag cannot carry it and is returned as it is.
    std::shared_ptr<const qz::lua::ScriptCipher> cipher = cipherSnapshot();
    if (cipher->isTagged(data.get(), length)) {
        std::optional<std::string> plain = cipher->decipher(data.get(), length);
        data.reset();
        if (!plain) return nullptr;
        // A tagged file whose text is empty reads as empty content (a zero-length buffer), not as a failure.
        length = plain->size();
        data.reset(new unsigned char[length + 1]);
        if (length) std::memcpy(data.get(), plain->data(), length);
        data[length] = 0;
    }
    if (size) *size = length;
    return data;
}

NS_CC_END
