// The password-recovery screens: the input checks and the customer-service text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/Model/KInfo.h"
#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"
#include "orvel/Class/View/Login/QxResetPasswordViewController.h"

namespace {

// Each case feeds plain values to static functions and compares the returned text, so no screen is
// created. For the checks, an empty string means the input passed and anything else is the message
// to show.
TEST(QxForgetPasswordViewControllerTest, ChecksGiveTheFirstFailingMessage) {
    using C = QxForgetPasswordViewController;
    const struct {
        std::string account, phone, code, secret, codeMessage, confirmMessage;
    } cases[] = {
        {"", "", "", "", C::kNoAccountMessage, C::kNoAccountMessage},
        {"kate01", "", "1234", "a1", C::kNoPhoneMessage, C::kNoPhoneMessage},
        {"kate01", "abc", "", "", "", C::kNoCodeMessage},  // no phone format check
        {"kate01", "13800000000", "1234", "", "", C::kNoSecretMessage},
        {"kate01", "13800000000", "1234", "a1", "", ""},
    };
    // The third row separates the two checks: kate01 with phone abc may request a code, while
    // confirming goes on to the empty code and stops there, before the equally empty secret.
    for (const auto& c : cases) {
        EXPECT_EQ(C::codeRequestCheck(c.account, c.phone), c.codeMessage);
        EXPECT_EQ(C::confirmCheck(c.account, c.phone, c.code, c.secret), c.confirmMessage);
    }
}

TEST(QxForgetPasswordViewControllerTest, ServiceTextListsEachContactInOrder) {
    EXPECT_EQ(QxForgetPasswordViewController::serviceText({}), "");
    std::vector<std::shared_ptr<KInfo>> service{std::make_shared<KInfo>(KInfo{"客服QQ", "10001"}),
                                                std::make_shared<KInfo>(KInfo{"电话", "400-1"})};
    // The blank line follows every contact, the last included, so the text ends in two newlines.
    EXPECT_EQ(QxForgetPasswordViewController::serviceText(service), "客服QQ\t10001\n\n电话\t400-1\n\n");
}

TEST(QxResetPasswordViewControllerTest, ChecksTheNewPasswordsLength) {
    using C = QxResetPasswordViewController;
    // Both bounds are inclusive: 6 and 20 characters pass, 5 and 21 fail, and an empty password
    // gets its own message instead of the length one.
    const struct {
        std::string password, message;
    } cases[] = {
        {"", C::kNoPasswordMessage},
        {"12345", C::kPasswordLengthMessage},
        {"123456", ""},
        {std::string(20, 'a'), ""},
        {std::string(21, 'a'), C::kPasswordLengthMessage},
    };
    for (const auto& c : cases) EXPECT_EQ(C::resetCheck(c.password), c.message) << c.password;
}

}  // namespace
