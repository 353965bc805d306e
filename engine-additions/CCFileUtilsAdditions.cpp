/*
 * Loads a property list file into nested engine containers and resets the file search state. The
 * file is resolved to a full path, read through the resource reader, parsed with text leaves, then
 * converted recursively. Only a list whose root is a dictionary is accepted, and the caller
 * receives it autoreleased.
 */
#include <string>
#include <string_view>

#include "engine-additions/CCArray.h"
#include "engine-additions/CCDictionary.h"
#include "engine-additions/WqHelperFunc.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCString.h"
#include "runtime/foundation/PropertyList.h"

NS_CC_BEGIN

void CCFileUtils::removeSearchPaths() {
    // Cached full paths were found through the old search paths, so both are cleared together;
    // otherwise old names would keep resolving to the old places.
    m_fullPathCache.clear();
    m_searchPathArray.clear();
}

namespace {

// Engine containers from a property list read with text leaves; each returned object holds one reference.
CCObject* toEngine(const Json::Value& v) {
    if (v.isObject()) {
        auto* dict = new CCDictionary();
        for (const auto& key : v.getMemberNames()) {
            CCObject* child = toEngine(v[key]);
            dict->setObject(child, key);
            // The container took its own reference, so dropping the one from toEngine leaves the
            // container as sole owner.
            child->release();
        }
        return dict;
    }
    if (v.isArray()) {
        auto* array = new CCArray();
        for (const auto& element : v) {
            CCObject* child = toEngine(element);
            array->addObject(child);
            child->release();
        }
        return array;
    }
    // Everything that is neither a dictionary nor an array becomes a text object.
    return new CCString(v.asString());
}

}  // namespace

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    unsigned long size = 0;
    std::string full = fullPathForFilename(filename.c_str());
    std::unique_ptr<unsigned char[]> data = WqHelperFunc::getFileData(full.c_str(), "rb", &size);
    if (!data || size > 0xFFFFFFFFul) return nullptr;
    Json::Value list;
    if (!PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data.get()), size), list,
                             PropertyList::Leaves::AsText) ||
        !list.isObject())
        return nullptr;
    // The cast holds because the root was checked to be an object, for which toEngine builds a
    // CCDictionary.
    auto* dict = static_cast<CCDictionary*>(toEngine(list));
    dict->autorelease();
    return dict;
}

NS_CC_END
