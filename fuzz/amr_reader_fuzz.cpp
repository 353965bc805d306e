// libFuzzer target: the AMR frame reader over memory, then the whole AMR-to-WAV conversion over a file.

#include "fuzz/VoiceFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size > 0) {
        FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
        if (f) {
            unsigned char frame[kAmrMaxFrameBytes];
            int frameSize = 0;
            unsigned char header = 0;
            AmrFrameRead read = ReadAMRFrameFirst(f, frame, &frameSize, &header);
            while (read == AmrFrameRead::Frame) {
                if (frameSize < 1 || frameSize > kAmrMaxFrameBytes ||
                    AmrFrameSize((header >> 3) & 15) != frameSize) {
                    std::abort();
                }
                read = ReadAMRFrame(f, frame, &frameSize, &header);
            }
            std::fclose(f);
        }
    }

    // Give half the inputs the magic so the conversion gets past it.
    const std::string& dir = voicefuzz::folder();
    const std::string amr = dir + "/in.amr";
    const std::string wav = dir + "/out.wav";
    if (size > 0 && (data[0] & 1)) {
        std::string file(kAmrMagic);
        file.append(reinterpret_cast<const char*>(data + 1), size - 1);
        voicefuzz::writeInput(amr, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    } else {
        voicefuzz::writeInput(amr, data, size);
    }
    const int frames = DecodeAMRFileToWAVEFile(amr.c_str(), wav.c_str());
    voicefuzz::checkOutput(wav, frames, 320, kWaveHeaderBytes, false);
    return 0;
}
