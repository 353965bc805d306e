#pragma once
// The engine's resource file reader. The loaders that may meet enciphered resources (images, property
// lists, XML, PVR, CCZ, TGA) read through it instead of the file utilities' plain read; every other reader
// keeps the plain read and sees tagged files as they are.
//
// Buffers: every buffer handed between the file utilities, this reader and the loaders is a
// std::unique_ptr<unsigned char[]> holding the length plus one zero byte (so text parsers may stop at it),
// so each is freed exactly once, by whoever holds it last.

#include <memory>
#include <mutex>

#include "runtime/engine/ccMacros.h"
#include "runtime/lua/ScriptCipher.h"

NS_CC_BEGIN

class WqHelperFunc {
  public:
    // The whole file, deciphered when it begins with the cipher's tag; null when the file cannot be read, is
    // empty, or is tagged but does not decipher. A tagged file whose text is empty gives a zero-length buffer.
    // `size` (may be null) receives the length, 0 on failure.
    // Any thread for an absolute path (the file utilities resolve and cache relative names on the main
    // thread only).
    static std::unique_ptr<unsigned char[]> getFileData(const char* path, const char* mode,
                                                        unsigned long* size);

    // The snapshot of the script engine's key and tag the reader deciphers with. The script stack publishes
    // its cipher whenever its key and tag are set or cleared and withdraws it when it dies; a withdrawal by
    // another owner than the last publisher is ignored. Main thread; read from any thread.
    static void publishCipher(const void* owner, const qz::lua::ScriptCipher& cipher);
    static void withdrawCipher(const void* owner);
    // The current snapshot (disabled when none was published).
    static std::shared_ptr<const qz::lua::ScriptCipher> cipherSnapshot();

  private:
    static std::mutex s_cipherMutex;
    static const void* s_cipherOwner;
    static std::shared_ptr<const qz::lua::ScriptCipher> s_cipher;
};

NS_CC_END
