// libFuzzer target: the WAV chunk walk and sample reader over memory, then the whole WAV-to-AMR conversion.

#include "fuzz/VoiceFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size > 0) {
        FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
        if (f) {
            const int64_t bytes = SkipToPCMAudioData(f);
            if (bytes > int64_t(size)) {
                std::abort();
            }
            short samples[kAmrSamplesPerFrame];
            for (int64_t left = bytes / kAmrSamplesPerFrame; left > 0; --left) {
                if (ReadPCMFrame(samples, f, 1, 8) != kAmrSamplesPerFrame) {
                    std::abort();  // the walk promised these bytes
                }
            }
            std::fclose(f);
        }
    }

    const std::string& dir = voicefuzz::folder();
    const std::string wav = dir + "/in.wav";
    const std::string amr = dir + "/out.amr";
    voicefuzz::writeInput(wav, data, size);
    const int frames = EncodeWAVEFileToAMRFile(wav.c_str(), amr.c_str(), 1, 8);
    voicefuzz::checkOutput(amr, frames, 32, 6, true);
    return 0;
}
