/*
 * Wraps OpenSSL behind calls that take and return byte strings. The public digests and ciphers
 * only choose an algorithm and pass through two shared helpers, which check sizes and turn a
 * library failure into an empty result. The random calls all reach one function that picks the
 * installed source or the system's generator, so a test source governs integers, text and UUIDs
 * alike. That source is the only state shared between calls, and a mutex guards it.
 */
#include "runtime/foundation/Crypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// One deleter with an overload for each OpenSSL type, so that a unique_ptr frees its object on
// every early return.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(BIO* b) const { BIO_free(b); }
};

const auto* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The library reports the length it wrote, 16 for MD5 and 20 for SHA-1, and only that part of the
// buffer is returned.
std::string digest(const EVP_MD* md, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) != 1) return "";
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::optional<std::string> cipher(const EVP_CIPHER* type, bool encrypt, std::string_view key, std::string_view iv,
                                  std::string_view data, Crypto::Padding padding) {
    // OpenSSL is handed the key and IV as bare pointers and reads as many bytes as the cipher
    // needs, so a short one would be read past its end. The limit on data keeps its size, and the
    // output with one more block, within an int.
    if (!type || key.size() != static_cast<size_t>(EVP_CIPHER_get_key_length(type)) ||
        iv.size() != static_cast<size_t>(EVP_CIPHER_get_iv_length(type)) || data.size() > (1u << 30))
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), type, nullptr, bytesOf(key), bytesOf(iv), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), padding == Crypto::Padding::PKCS7 ? 1 : 0) != 1)
        return std::nullopt;
    // PKCS7 adds between one byte and a whole block: 16 bytes under AES become 32, while 15 become
    // 16.
    std::string out(data.size() + static_cast<size_t>(EVP_CIPHER_get_block_size(type)), '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int n = 0, tail = 0;
    // The final step writes after the n bytes already produced. It fails when unpadded input is
    // not a whole number of blocks, or when decrypted padding is malformed, and the partial output
    // is then dropped.
    if (EVP_CipherUpdate(ctx.get(), o, &n, bytesOf(data), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

// The system's generator, with the kernel's as a second way; never a predictable draw.
void systemRandom(unsigned char* out, std::size_t count) {
    if (count == 0) return;
    // RAND_bytes takes an int count, so a larger request goes straight to the kernel, as does one
    // the library could not fill.
    if (count <= static_cast<std::size_t>(INT32_MAX) && RAND_bytes(out, static_cast<int>(count)) == 1) return;
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::getrandom(out + done, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        // Ends the process, because returning would hand the caller a buffer that is not fully
        // random.
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

std::mutex g_sourceMutex;
std::shared_ptr<Crypto::RandomSource> g_source;

void draw(unsigned char* out, std::size_t count) {
    std::shared_ptr<Crypto::RandomSource> source;
    {
        // Only the pointer is copied under the lock. The source then runs unlocked, so it may
        // itself call setRandomSource without deadlock, and the copy keeps it alive if another
        // thread replaces it meanwhile.
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    if (source) {
        (*source)(out, count);
    } else {
        systemRandom(out, count);
    }
}

// Gives the 6-bit value of a digit, or -1 for anything else. That includes '=', which the decoder
// handles before it calls this.
int base64Digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Crypto::md5(std::string_view bytes) {
    return digest(EVP_md5(), bytes);
}

std::string Crypto::md5Hex(std::string_view bytes) {
    return hex(md5(bytes));
}

std::string Crypto::md5Text(std::string_view text) {
    // With no zero byte, find gives npos and substr keeps the whole text. A text of "ab", a zero
    // byte and "cd" hashes as "ab".
    return md5Hex(text.substr(0, text.find('\0')));
}

std::string Crypto::sha1(std::string_view bytes) {
    return digest(EVP_sha1(), bytes);
}

std::string Crypto::sha1Hex(std::string_view bytes) {
    return hex(sha1(bytes));
}

std::string Crypto::hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // The high half comes first, so the byte 0x4F becomes "4f".
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<std::string> Crypto::aes128CbcEncrypt(std::string_view key16, std::string_view iv16,
                                                    std::string_view data, Padding padding) {
    return cipher(EVP_aes_128_cbc(), true, key16, iv16, data, padding);
}

std::optional<std::string> Crypto::aes128CbcDecrypt(std::string_view key16, std::string_view iv16,
                                                    std::string_view data, Padding padding) {
    return cipher(EVP_aes_128_cbc(), false, key16, iv16, data, padding);
}

std::optional<std::string> Crypto::des3CbcEncrypt(std::string_view key24, std::string_view iv8,
                                                  std::string_view data, Padding padding) {
    return cipher(EVP_des_ede3_cbc(), true, key24, iv8, data, padding);
}

std::optional<std::string> Crypto::des3CbcDecrypt(std::string_view key24, std::string_view iv8,
                                                  std::string_view data, Padding padding) {
    return cipher(EVP_des_ede3_cbc(), false, key24, iv8, data, padding);
}

bool Crypto::rsaSha1Verify(std::string_view publicKeyDer, std::string_view message, std::string_view signature) {
    if (publicKeyDer.empty() || signature.empty() || publicKeyDer.size() > (1u << 20)) return false;
    // d2i_PUBKEY moves p past what it parsed, which is how the check below detects trailing bytes.
    const unsigned char* p = bytesOf(publicKeyDer);
    std::unique_ptr<EVP_PKEY, CtxFree> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(publicKeyDer.size())));
    // The whole text must be the key: nothing may follow it.
    if (!key || p != bytesOf(publicKeyDer) + publicKeyDer.size() || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return false;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) return false;
    // A mismatch gives 0 and an error may give a negative value, so the result is compared with 1
    // and not used as a truth value.
    return EVP_DigestVerify(ctx.get(), bytesOf(signature), signature.size(), bytesOf(message), message.size()) == 1;
}

std::optional<std::string> Crypto::rsaSha1Sign(std::string_view privateKeyPem, std::string_view message) {
    if (privateKeyPem.empty() || privateKeyPem.size() > (1u << 20)) return std::nullopt;
    // The BIO reads the caller's memory in place, so privateKeyPem must stay valid until the reads
    // are over.
    std::unique_ptr<BIO, CtxFree> in(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())));
    if (!in) return std::nullopt;
    // No pass-phrase callback: an encrypted key must not prompt on the terminal.
    auto noPassword = [](char*, int, int, void*) { return -1; };
    std::unique_ptr<EVP_PKEY, CtxFree> key(PEM_read_bio_PrivateKey(in.get(), nullptr, noPassword, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::nullopt;
    // The whole text must be the one key: a second PEM block (or other text) after it is refused.
    char rest[64];
    // The PEM reader stops after the key's end line, so what is left in the BIO is the text that
    // follows. Blanks and line ends are accepted there.
    for (int n; (n = BIO_read(in.get(), rest, sizeof rest)) > 0;) {
        for (int i = 0; i < n; ++i)
            if (rest[i] != '\n' && rest[i] != '\r' && rest[i] != ' ' && rest[i] != '\t') return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    std::size_t length = 0;
    // Called without a buffer, EVP_DigestSign gives the largest size the signature can take. The
    // second call signs and sets length to the size used, to which the string is then cut.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, bytesOf(message), message.size()) != 1)
        return std::nullopt;
    std::string signature(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytesOf(message),
                       message.size()) != 1)
        return std::nullopt;
    signature.resize(length);
    return signature;
}

std::string Crypto::base64Encode(std::string_view bytes, std::size_t lineLength) {
    std::string out;
    // In chunks, so that the library's int lengths never overflow.
    constexpr std::size_t kChunk = 3 * 1024 * 1024;
    // The chunk size is a multiple of 3, so only the last chunk can end in padding and the pieces
    // join into one valid text.
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        std::size_t n = std::min(kChunk, bytes.size() - at);
        std::size_t before = out.size();
        // Every 3 bytes, or part of 3, give 4 characters, and the library also writes a closing
        // zero. For 4 bytes this reserves 2 * 4 + 1 = 9, and the resize below cuts it to 8.
        out.resize(before + (n + 2) / 3 * 4 + 1);
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + before), bytesOf(bytes) + at,
                                      static_cast<int>(n));
        if (written < 0) return "";
        out.resize(before + static_cast<std::size_t>(written));
    }
    if (lineLength == 0 || out.size() <= lineLength) return out;
    std::string lines;
    lines.reserve(out.size() + out.size() / lineLength * 2);
    for (std::size_t at = 0; at < out.size(); at += lineLength) {
        // The break goes before each line but the first, so none follows the last.
        if (at) lines += "\r\n";
        lines.append(out, at, lineLength);
    }
    return lines;
}

std::optional<std::string> Crypto::base64Decode(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') s += c;
    // Counted after the line ends are removed. Empty text passes and decodes to an empty string,
    // not nullopt.
    if (s.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(s.size() / 4 * 3);
    for (std::size_t at = 0; at < s.size(); at += 4) {
        const bool last = at + 4 == s.size();
        int pad = 0;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(s[at + k]);
            int d = 0;
            if (c == '=') {
                // Only in the last two places of the last group, and nothing but padding after it.
                if (!last || k < 2) return std::nullopt;
                ++pad;
            } else {
                d = base64Digit(c);
                if (d < 0 || pad > 0) return std::nullopt;
            }
            // Padding shifts in zero bits, so v holds 24 bits in every case. For "TQ==", T is 19
            // and Q is 16, so v >> 16 is 77, the letter M, and two pads suppress the other two
            // bytes.
            v = v << 6 | static_cast<unsigned>(d);
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

std::string Crypto::randomBytes(std::size_t count) {
    std::string out(count, '\0');
    draw(reinterpret_cast<unsigned char*>(out.data()), count);
    return out;
}

std::uint32_t Crypto::random32() {
    unsigned char b[4];
    draw(b, 4);
    // The first byte drawn is the highest, so a seeded source gives the same number whatever the
    // machine's byte order.
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

std::uint32_t Crypto::randomBelow(std::uint32_t bound) {
    if (bound <= 1) return 0;
    // 2^32 mod bound draws at the top would favour the low results.
    const std::uint32_t reject = static_cast<std::uint32_t>(-bound) % bound;
    for (;;) {
        std::uint32_t x = random32();
        if (x >= reject) return x % bound;
    }
}

std::string Crypto::randomAlnum36(int n) {
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    // Each character takes at least one draw of 4 bytes, so the length affects how far a seeded
    // source advances.
    for (int i = 0; i < n; ++i) out += kAlphabet[randomBelow(36)];
    return out;
}

std::string Crypto::uuidString() {
    unsigned char b[16];
    draw(b, sizeof b);
    // Sets the high digit of byte 6 to 4, the version, and the top two bits of byte 8 to 10, so
    // that digit is 8, 9, A or B. The other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kDigits[b[i] >> 4];
        out += kDigits[b[i] & 15];
    }
    return out;
}

void Crypto::setRandomSource(RandomSource source) {
    std::lock_guard lock(g_sourceMutex);
    // An empty function is stored as null, because draw tests the pointer and not the function
    // inside it.
    g_source = source ? std::make_shared<RandomSource>(std::move(source)) : nullptr;
}

Crypto::RandomSource Crypto::seededSource(std::uint64_t seed) {
    // Held by pointer because copies of a std::function copy its captures: all copies then advance
    // one sequence, and the mutex, which cannot be copied, serves them all.
    auto state = std::make_shared<std::pair<std::mutex, std::uint64_t>>();
    state->second = seed;
    return [state](unsigned char* out, std::size_t count) {
        std::lock_guard lock(state->first);
        for (std::size_t i = 0; i < count; ++i) {
            // A new word is made for every 8 bytes and written low byte first. What a call leaves
            // of its last word is discarded, so two draws of 4 bytes use two words and differ from
            // one draw of 8.
            if (i % 8 == 0) {
                // splitmix64
                std::uint64_t z = (state->second += 0x9E3779B97F4A7C15ull);
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
                std::uint64_t word = z ^ (z >> 31);
                for (std::size_t k = 0; k < 8 && i + k < count; ++k) out[i + k] = static_cast<unsigned char>(word >> (8 * k));
            }
        }
    };
}
