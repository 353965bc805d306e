#pragma once
// The voice service's entry to the file codec: two class-level conversions between the recorder's WAV files
// and AMR-NB files. Stateless; runs on the calling thread.

#include <string>

class VoiceConverter {
  public:
    // 1 when at least one frame was decoded into `wavSavePath`, else 0.
    static int amrToWav(const std::string& amrPath, const std::string& wavSavePath);

    // Reports in the opposite sense: 1 when no frame was encoded (the conversion failed), 0 when at least one
    // frame was written to `amrSavePath`. Scripts depend on this sense.
    static int wavToAmr(const std::string& wavPath, const std::string& amrSavePath);
};
