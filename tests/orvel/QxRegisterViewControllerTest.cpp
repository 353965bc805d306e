// The registration screen: generated account and password, the input checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/View/Login/QxRegisterViewController.h"
#include "runtime/foundation/Crypto.h"

namespace {

// A random source that hands out the given 32-bit draws in turn (big-endian, as the draws read them).
Crypto::RandomSource scripted(std::vector<std::uint32_t> draws) {
    // The position is shared through a pointer because copies of the returned function must
    // continue one sequence, and a lambda's own copy would be const.
    auto next = std::make_shared<std::size_t>(0);
    return [draws, next](unsigned char* out, std::size_t count) {
        for (std::size_t i = 0; i + 4 <= count; i += 4) {
            // After the last draw the sequence starts over, so asking for more than was given
            // repeats values.
            const std::uint32_t x = draws[(*next)++ % draws.size()];
            // Each assignment keeps the low eight bits: 90000000 is 0x055d4a80 and goes out as 05
            // 5d 4a 80.
            out[i] = x >> 24, out[i + 1] = x >> 16, out[i + 2] = x >> 8, out[i + 3] = x;
        }
    };
}

// The empty case is tested apart because all_of is true for an empty range.
bool digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// k[0-9]{8}[0-9a-z]
bool generatedAccountForm(const std::string& a) {
    // The length is checked first, which keeps a[0], a[9] and the substring within the text.
    return a.size() == 10 && a[0] == 'k' && digits(a.substr(1, 8)) &&
           ((a[9] >= '0' && a[9] <= '9') || (a[9] >= 'a' && a[9] <= 'z'));
}

// Takes the scripted source out again in its destructor, so later tests do not draw from it even
// if the test leaves early.
class RandomSourceGuard {
  public:
    ~RandomSourceGuard() { Crypto::setRandomSource({}); }
};

TEST(QxRegisterViewControllerTest, GenerationReachesBothBoundsOfEachRange) {
    RandomSourceGuard guard;
    // A draw of `bound` gives the range's first value, one of 2 * bound - 1 its last.
    const std::uint32_t accounts = 90000000, characters = 36, passwords = 900000;
    // The order of draws matters: the account uses two, its number and then its last character,
    // and the password takes the third. Each equals its bound and leaves remainder 0, giving
    // 10000000, '0' and 100000.
    Crypto::setRandomSource(scripted({accounts, characters, passwords}));
    EXPECT_EQ(QxRegisterViewController::generatedAccount(), "k100000000");
    EXPECT_EQ(QxRegisterViewController::generatedPassword(), "100000");
    // 179999999 modulo 90000000 is 89999999, and adding 10000000 gives 99999999. The character
    // draw leaves 35, the last of 0-9a-z, and the password draw leaves 899999, giving 999999.
    Crypto::setRandomSource(scripted({2 * accounts - 1, 2 * characters - 1, 2 * passwords - 1}));
    EXPECT_EQ(QxRegisterViewController::generatedAccount(), "k99999999z");
    EXPECT_EQ(QxRegisterViewController::generatedPassword(), "999999");
}

TEST(QxRegisterViewControllerTest, GeneratedValuesKeepTheirFormatsAndPassTheChecks) {
    // No source is scripted here, so the rounds sample varied values and look at their form rather
    // than at fixed results.
    for (int i = 0; i < 200; ++i) {
        const auto a = QxRegisterViewController::generatedAccount();
        const auto p = QxRegisterViewController::generatedPassword();
        ASSERT_TRUE(generatedAccountForm(a)) << a;
        ASSERT_TRUE(p.size() == 6 && digits(p) && p[0] != '0') << p;
        // An empty message means accepted. A generated pair has to satisfy the same check as typed
        // input.
        ASSERT_EQ(QxRegisterViewController::registrationCheck(true, a, p), "");
    }
}

TEST(QxRegisterViewControllerTest, ChecksGiveTheFirstFailingMessage) {
    using C = QxRegisterViewController;
    // The first row breaks several rules at once and must report the agreement, which shows that
    // it is checked first. The later rows pin the limits: an account starts with a letter and has
    // 6 to 20 letters, digits or underscores, so 5 and 21 characters fail and 20 pass. A password
    // of 5 or 21 characters fails, while 6 and 20 pass.
    const struct {
        bool agree;
        std::string account, password, message;
    } cases[] = {
        {false, "", "", C::kAgreementMessage},
        {true, "", "123456", C::kNoAccountMessage},
        {true, "1abcdef", "123456", C::kAccountMessage},  // the login screen takes it
        {true, "_abcdef", "123456", C::kAccountMessage},
        {true, "abcde", "123456", C::kAccountMessage},
        {true, "ab-cdef", "123456", C::kAccountMessage},
        {true, "a" + std::string(20, 'b'), "123456", C::kAccountMessage},
        {true, "a" + std::string(19, 'b'), "123456", ""},
        {true, "abcdef", "", C::kNoPasswordMessage},
        {true, "abcdef", "12345", C::kPasswordLengthMessage},
        {true, "abcdef", std::string(21, '1'), C::kPasswordLengthMessage},
        {true, "abcdef", std::string(20, '1'), ""},
        {true, "Ab_12c", "123456", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C::registrationCheck(c.agree, c.account, c.password), c.message) << c.account << "/" << c.password;
}

}  // namespace
