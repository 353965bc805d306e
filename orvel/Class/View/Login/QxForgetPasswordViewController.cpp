#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"

#include "orvel/Class/Model/KInfo.h"

std::string QxForgetPasswordViewController::codeRequestCheck(const std::string& account, const std::string& phone) {
    if (account.empty()) return kNoAccountMessage;
    if (phone.empty()) return kNoPhoneMessage;
    return {};
}

std::string QxForgetPasswordViewController::confirmCheck(const std::string& account, const std::string& phone,
                                                         const std::string& code, const std::string& secret) {
    if (auto message = codeRequestCheck(account, phone); !message.empty()) return message;
    if (code.empty()) return kNoCodeMessage;
    if (secret.empty()) return kNoSecretMessage;
    return {};
}

std::string QxForgetPasswordViewController::serviceText(const std::vector<std::shared_ptr<KInfo>>& service) {
    std::string text;
    for (const auto& info : service)
        if (info) text += info->name + "\t" + info->number + "\n\n";
    return text;
}
