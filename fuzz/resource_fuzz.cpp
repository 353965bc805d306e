// libFuzzer target: the tagged resource reader and the loaders that read through it (property list, XML,
// PVR, CCZ, TGA, PNG and JPEG), over files written plain, enciphered, or tagged but not enciphered.

#include <cstring>

#include "engine-additions/CCDictionary.h"
#include "engine-additions/CCSAXParser.h"
#include "engine-additions/CCTexturePVR.h"
#include "engine-additions/TGAlib.h"
#include "engine-additions/WqHelperFunc.h"
#include "engine-additions/ZipUtils.h"
#include "fuzz/FuzzSupport.h"
#include "qz/BuildSettings.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCImage.h"

using namespace cocos2d;

namespace {

// The cipher is a function-level static because its address is handed to WqHelperFunc, so it has
// to outlive that call. The second static makes the publishing happen once, at the first call, and
// before a caller gets the cipher back.
const qz::lua::ScriptCipher& cipher() {
    static const qz::lua::ScriptCipher c(qz::settings::kScriptKey, qz::settings::kScriptSign);
    static const bool published = [] {
        WqHelperFunc::publishCipher(&c, c);
        return true;
    }();
    (void)published;
    return c;
}

// Start and end events pair up and text runs are whole.
struct Balance : CCSAXDelegator {
    // Counts elements opened and not yet closed. It must stay above zero at an end event and be
    // back at zero after a successful parse.
    int depth = 0;
    void startElement(void*, const char* name, const char** atts) override {
        qzfuzz::require(name != nullptr);
        // Attributes arrive as name and value pairs ended by a null name, hence the step of two. A
        // name without a value breaks the contract.
        for (const char** a = atts; a && *a; a += 2) qzfuzz::require(a[1] != nullptr);
        ++depth;
    }
    void endElement(void*, const char* name) override {
        qzfuzz::require(name != nullptr && depth > 0);
        --depth;
    }
    void textHandler(void*, const char* text, int length) override {
        qzfuzz::require(length >= 0 && (length == 0 || text != nullptr));
        // Touches the last byte the length promises. The volatile keeps the read from being
        // dropped, so a length past the end of the text shows as a bad access.
        volatile char last = length ? text[length - 1] : 0;
        (void)last;
    }
};

void checkBuffer(int n, const std::unique_ptr<unsigned char[]>& out) {
    // A result of -1 must leave the pointer empty. Any other result is a byte count with a zero
    // byte stored right after the data, so even a count of 0 needs a buffer.
    qzfuzz::require(n == -1 ? !out : (n >= 0 && out && out[n] == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Cursor in(data, size);
    // The low three bits pick the loader and the rest, modulo 3, picks the form of the file. For
    // example 13 gives 13 & 7 = 5, the TGA case, and 13 >> 3 = 1, an enciphered file.
    const uint8_t mode = in.byte();
    const std::string_view bytes = in.rest();
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());

    // The file as a loader meets it: plain, enciphered, or with the tag but no cipher behind it.
    std::string file(bytes);
    if ((mode >> 3) % 3 == 1) file = cipher().encipher(bytes).value();
    if ((mode >> 3) % 3 == 2) file = cipher().sign() + file;
    static const char* const kNames[] = {"a.plist", "a.xml", "a.pvr", "a.pvr.ccz", "a.ccz", "a.tga", "a.png"};
    const unsigned which = mode & 7;
    // Seven names serve eight values: both 6 and 7 use a.png and end in the default case below.
    const std::string path = qzfuzz::scratch() + "/" + kNames[which < 7 ? which : 6];
    qzfuzz::writeFile(path, file);

    // Starts at a non-zero value so that a failed read which leaves the length untouched is caught
    // by the next check.
    unsigned long length = 7;
    auto read = WqHelperFunc::getFileData(path.c_str(), "rb", &length);
    qzfuzz::require(read ? (length > 0 && read[length] == 0) : length == 0);
    // An enciphered file must read back as the original bytes. Empty input is left out because the
    // check above allows a buffer only with a length above zero.
    if ((mode >> 3) % 3 == 1 && !bytes.empty()) {
        qzfuzz::require(read && length == bytes.size() && std::memcmp(read.get(), raw, length) == 0);
    }

    switch (which) {
        case 0:
            CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(path);
            break;
        case 1: {
            Balance balance;
            CCSAXParser parser;
            parser.setDelegator(&balance);
            if (parser.parse(path.c_str())) qzfuzz::require(balance.depth == 0);
            // A fresh delegate for the second parse: a first parse that failed midway may have
            // left its depth above zero.
            Balance inMemory;
            parser.setDelegator(&inMemory);
            if (parser.parse(bytes.data(), unsigned(bytes.size()))) qzfuzz::require(inMemory.depth == 0);
            break;
        }
        case 2:
        case 3: {
            CCTexturePVR::create(path.c_str());
            CCTexturePVR* pvr = new CCTexturePVR();
            // The in-memory loaders get the raw input, not the enciphered or tagged file, so every
            // form of the file still exercises them on the same bytes.
            if (pvr->initWithData(raw, bytes.size())) {
                qzfuzz::require(pvr->getWidth() > 0 && pvr->getHeight() > 0 &&
                                (pvr->getVersion() == 2 || pvr->getVersion() == 3));
            }
            pvr->release();
            break;
        }
        case 4: {
            std::unique_ptr<unsigned char[]> out;
            // One pointer goes through all three calls on purpose: a failing call has to clear
            // what the previous one left there, or checkBuffer stops the run.
            checkBuffer(ZipUtils::ccInflateCCZFile(path.c_str(), &out), out);
            checkBuffer(ZipUtils::ccInflateCCZBuffer(raw, bytes.size(), &out), out);
            checkBuffer(ZipUtils::ccInflateMemory(raw, bytes.size(), &out), out);
            break;
        }
        case 5: {
            tgaLoad(path.c_str());
            std::unique_ptr<tImageTGA> tga = tgaLoadBuffer(raw, bytes.size());
            qzfuzz::require(tga != nullptr);
            if (tga->status == TGA_OK) {
                // The size the header promises, in whole bytes per pixel: 4 by 2 pixels at 24 bits
                // give 4 * 2 * 3 = 24 bytes, so the last index read is 23.
                const size_t n = size_t(tga->width) * tga->height * (tga->pixelDepth / 8);
                qzfuzz::require(tga->imageData != nullptr || n == 0);
                if (n) {
                    volatile unsigned char last = tga->imageData[n - 1];
                    (void)last;
                }
            } else {
                qzfuzz::require(!tga->imageData);
            }
            break;
        }
        default: {
            CCImage fromFile;
            fromFile.initWithImageFile(path.c_str());
            CCImage image;
            if (image.initWithImageData(raw, int(bytes.size()))) {
                // Four bytes a pixel with alpha and three without, so a 2 by 2 image with alpha
                // must report 16 bytes. An image without pixels may not count as loaded.
                const size_t n = size_t(image.getWidth()) * image.getHeight() * (image.hasAlpha() ? 4 : 3);
                qzfuzz::require(n > 0 && image.getDataLen() == n);
            }
            break;
        }
    }
    // Drains the objects autoreleased during this input, so that they do not pile up from one run
    // to the next.
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
