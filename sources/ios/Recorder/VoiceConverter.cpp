#include "sources/ios/Recorder/VoiceConverter.h"

#include "sources/ios/Recorder/VoiceFileCodec.h"

namespace {

// A platform string with a zero byte would be cut short as C text; hand the codec an empty path instead,
// which it refuses like any other path it cannot use.
const char* codecPath(const std::string& path) {
    return path.find('\0') == std::string::npos ? path.c_str() : "";
}

}  // namespace

int VoiceConverter::amrToWav(const std::string& amrPath, const std::string& wavSavePath) {
    return DecodeAMRFileToWAVEFile(codecPath(amrPath), codecPath(wavSavePath)) > 0 ? 1 : 0;
}

int VoiceConverter::wavToAmr(const std::string& wavPath, const std::string& amrSavePath) {
    return EncodeWAVEFileToAMRFile(codecPath(wavPath), codecPath(amrSavePath), 1, 8) == 0 ? 1 : 0;
}
