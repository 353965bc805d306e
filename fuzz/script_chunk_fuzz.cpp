// libFuzzer target: the script cipher, the zip entry reader and the chunk loader of the framework archive
// (plain, with tagged entries, or enciphered as a whole), and a chunk loaded through the cipher. Chunks are
// loaded, never run.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "qz/BuildSettings.h"
#include "runtime/lua/CCLuaEngine.h"
#include "runtime/lua/CCLuaStack.h"
#include "runtime/lua/ZipArchiveReader.h"

namespace {

cocos2d::CCLuaStack* stack() {
    static cocos2d::CCLuaStack* s = [] {
        cocos2d::CCLuaStack* st = cocos2d::CCLuaEngine::defaultEngine()->getLuaStack();
        st->setXXTEAKeyAndSign(qz::settings::kScriptKey, int(std::strlen(qz::settings::kScriptKey)),
                               qz::settings::kScriptSign, int(std::strlen(qz::settings::kScriptSign)));
        return st;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Cursor in(data, size);
    const uint8_t mode = in.byte();
    const std::string_view bytes = in.rest();
    const qz::lua::ScriptCipher& cipher = stack()->cipher();

    // The cipher: what deciphers is never longer than its input, and every text survives a round trip.
    if (auto plain = cipher.decipher(bytes.data(), bytes.size())) {
        qzfuzz::require(plain->size() + cipher.sign().size() <= bytes.size());
    }
    const std::string tagged = cipher.encipher(bytes).value();
    qzfuzz::require(cipher.decipher(tagged.data(), tagged.size()) == std::optional<std::string>(bytes));

    // The entry reader: data only for readable entries, never above the cap.
    qz::lua::ZipArchiveReader::forEachEntry(bytes, [](const std::string&, auto status, const std::string& d) {
        qzfuzz::require(status == qz::lua::ZipArchiveReader::EntryStatus::Ok ||
                        (status != qz::lua::ZipArchiveReader::EntryStatus::Ok && d.empty()));
        qzfuzz::require(d.size() <= qz::lua::ZipArchiveReader::kMaxEntrySize);
    });

    lua_State* L = stack()->getLuaState();
    const int top = lua_gettop(L);
    const std::string archive = qzfuzz::scratch() + "/framework.zip";
    qzfuzz::writeFile(archive, (mode & 1) ? std::string_view(tagged) : bytes);
    stack()->loadChunksFromZIP(archive.c_str());
    qzfuzz::require(lua_gettop(L) == top);
    luaL_dostring(L, "for k in pairs(package.preload) do package.preload[k] = nil end");
    lua_settop(L, top);

    const std::string_view chunk = (mode & 2) ? std::string_view(tagged) : bytes;
    if (stack()->luaLoadBuffer(L, chunk.data(), int(chunk.size()), "=fuzz") == 0) {
        qzfuzz::require(lua_isfunction(L, -1));
    } else {
        qzfuzz::require(lua_isstring(L, -1));
    }
    lua_settop(L, top);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
