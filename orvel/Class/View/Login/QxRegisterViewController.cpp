#include "orvel/Class/View/Login/QxRegisterViewController.h"

#include <algorithm>

#include "orvel/Class/Public/PublicKit.h"
#include "runtime/uikit/TextCharacters.h"

std::string QxRegisterViewController::generatedAccount() {
    static constexpr char kLastCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const int number = PublicKit::getRandomNumber(kAccountMin, kAccountMax);
    const int index = PublicKit::getRandomNumber(0, 35);
    return "k" + std::to_string(number) + kLastCharacters[index];
}

std::string QxRegisterViewController::generatedPassword() {
    return std::to_string(PublicKit::getRandomNumber(kPasswordMin, kPasswordMax));
}

bool QxRegisterViewController::isValidAccount(const std::string& account) {
    // The whole text against ^[a-zA-Z][a-zA-Z0-9_]{5,19}$; ASCII only, so any other byte fails.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (account.size() < 6 || account.size() > 20 || !letter(account[0])) return false;
    return std::all_of(account.begin() + 1, account.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

std::string QxRegisterViewController::registrationCheck(bool isAgree, const std::string& account,
                                                        const std::string& password) {
    if (!isAgree) return kAgreementMessage;
    if (account.empty()) return kNoAccountMessage;
    if (!isValidAccount(account)) return kAccountMessage;
    if (password.empty()) return kNoPasswordMessage;
    const std::size_t length = TextCharacters::count(password);
    if (length < 6 || length > 20) return kPasswordLengthMessage;
    return {};
}
