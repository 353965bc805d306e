#pragma once

#include <optional>
#include <string>
#include <string_view>

// AES-128 in CBC mode with lower-case hexadecimal text outside. The plaintext is filled with 1 to 16 zero
// bytes up to the next whole block (a whole block of zeros when it already ends on one); there is no other
// padding, so the zero characters are dropped again on decrypting. Key and IV texts fill 16-byte fields that
// start as zero bytes; a longer text gives its first 16 bytes. Safe from any thread.
class AES128Hex {
  public:
    // Nothing when the cipher fails.
    static std::optional<std::string> AES128Encrypt(std::string_view text, std::string_view key,
                                                    std::string_view iv);
    // Nothing for a character that is no hexadecimal digit or a byte count that is no whole number of blocks
    // (an odd last digit is ignored). Bytes that are no UTF-8 give "".
    static std::optional<std::string> AES128Decrypt(std::string_view hex, std::string_view key,
                                                    std::string_view iv);
    // The deciphered bytes as they are, zero fill included; nothing under the same conditions as
    // AES128Decrypt.
    static std::optional<std::string> AES128DecryptData(std::string_view hex, std::string_view key,
                                                        std::string_view iv);

    // Two lower-case digits a byte.
    static std::string hexStringFromData(std::string_view bytes);
    // Two digits a byte, an odd last digit ignored; nothing for a character that is no hexadecimal digit.
    static std::optional<std::string> stringToHexData(std::string_view hex);
    static std::string dataToHexString(std::string_view bytes);
    // The bytes of the hexadecimal text read as UTF-8; nothing for bad digits or bytes that are no UTF-8.
    static std::optional<std::string> stringFromHexString(std::string_view hex);
};
