#pragma once
// WAV <-> AMR-NB file codec over the opencore AMR-NB encoder and decoder.
// Plain file conversion: no state between calls, runs on the calling thread.

#include <cstdint>
#include <cstdio>

// Why a conversion ended; the conversion functions report it through their optional last argument.
enum class VoiceCodecStatus {
    Ok,
    BadPath,       // empty, not ASCII, or holds a zero byte
    OpenFailed,    // the source could not be opened
    CreateFailed,  // the output could not be created next to the target
    BadHeader,     // WAV: no RIFF/WAVE header; AMR: no "#!AMR\n" magic
    BadChunk,      // WAV: a chunk runs past the end of the file, or no "data" chunk
    BadFrame,      // AMR: the first frame's header names a frame type outside the size table
    Unsupported,   // encoder asked for anything but mono 8-bit
    TooLong,       // the frame count would not fit the WAV header's 32-bit sizes
    CodecFailed,   // the opencore encoder or decoder could not be set up or failed a frame
    WriteFailed,   // writing, flushing or renaming the output failed
};

const char* VoiceCodecStatusName(VoiceCodecStatus status);

inline constexpr int kAmrSamplesPerFrame = 160;  // 20 ms at 8000 Hz
inline constexpr int kAmrMaxFrameBytes = 32;     // MR122, header byte included; the largest frame type
inline constexpr int kWaveHeaderBytes = 48;
inline constexpr char kAmrMagic[] = "#!AMR\n";  // 6 bytes, no terminator in the file

// Size in bytes (header byte included) of an AMR-NB storage frame of type `mode`: the speech modes 0..7,
// comfort noise (8: 6 bytes) and no data (15: 1 byte); -1 for any other type. The decoder makes 160 samples
// of every frame type.
int AmrFrameSize(int mode);

// Frames encoded (0 on any failure). Only channels == 1 and bits == 8 are accepted. On failure nothing is
// left under `amr`; a well-formed WAV with fewer than 160 samples gives an AMR file holding only the magic.
int EncodeWAVEFileToAMRFile(const char* wav, const char* amr, int channels, int bits,
                            VoiceCodecStatus* status = nullptr);

// Frames decoded into a 16-bit mono 8000 Hz WAV (0 on failure, with nothing left under `wav`).
int DecodeAMRFileToWAVEFile(const char* amr, const char* wav, VoiceCodecStatus* status = nullptr);

// Positions `file` (just opened, at offset 0) at its sample data: past the RIFF header, the first chunk (the
// format chunk, whatever its name) and any chunks up to the next "data" chunk's header. Returns that chunk's
// declared size bounded by the end of the file, or -1 when the file is not RIFF/WAVE, a chunk before "data"
// runs past the end of the file, or there is no "data" chunk. The encoder reads samples to the end of the
// file regardless of the size.
int64_t SkipToPCMAudioData(FILE* file);

// Reads one frame of 160 samples (mono 8-bit only) into `samples`, each unsigned sample shifted left by 7.
// Returns the bytes read, or 0 when fewer than a full frame could be read.
int ReadPCMFrame(short samples[kAmrSamplesPerFrame], FILE* file, int channels, int bits);

// Writes the 48-byte header of a 16-bit mono 8000 Hz WAV holding `frames` frames. False on a write error.
bool WriteWAVEFileHeader(FILE* file, int frames);

enum class AmrFrameRead {
    Frame,  // a frame was read into `frame`
    End,    // end of file, or a truncated last frame (dropped)
    Bad,    // first frame only: the header byte names a frame type outside the size table
};

// First frame: at end of file the frame stays zeroed (a mode 0 frame of silence) and a short read is
// zero-filled; either way the result is Frame unless the mode is bad. `frame` holds kAmrMaxFrameBytes.
AmrFrameRead ReadAMRFrameFirst(FILE* file, unsigned char frame[kAmrMaxFrameBytes], int* size,
                               unsigned char* header);

// Every later frame: the header byte's own type gives its size, so a file may change mode between frames.
// Bytes before it that are no frame header (types 9..14) are skipped, up to the end of the file at most.
AmrFrameRead ReadAMRFrame(FILE* file, unsigned char frame[kAmrMaxFrameBytes], int* size,
                          unsigned char* header);
