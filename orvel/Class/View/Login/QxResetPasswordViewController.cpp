#include "orvel/Class/View/Login/QxResetPasswordViewController.h"

#include "runtime/uikit/TextCharacters.h"

std::string QxResetPasswordViewController::resetCheck(const std::string& password) {
    if (password.empty()) return kNoPasswordMessage;
    const std::size_t length = TextCharacters::count(password);
    if (length < 6 || length > 20) return kPasswordLengthMessage;
    return {};
}
