/*
 * Gathers the text of one recharge from the user and game records, signs it and turns yuan into
 * fen. The checks only report, so refusing an order is left to the caller.
 */
#include "orvel/Class/View/Pay/QxRechargeOrder.h"

#include <cmath>
#include <limits>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/PublicKit.h"

QxRechargeOrder QxRechargeOrder::current() {
    auto data = KGameData::shareInstance();
    QxRechargeOrder order;
    order.userId = KUser::shareInstance()->oldUid();
    order.areaId = data->areaId;
    order.areaName = data->areaName;
    order.roleId = data->roleId;
    order.callbackInfo = data->callbackInfo;
    order.notifyUrl = data->notifyUrl;
    order.time = PublicKit::timeString();
    return order;
}

bool QxRechargeOrder::fieldsCanBeJoined() const {
    for (const std::string* field : {&userId, &areaId, &areaName, &roleId, &callbackInfo, &notifyUrl, &time})
        if (holdsSeparator(*field)) return false;
    return true;
}

std::string QxRechargeOrder::signWithSecret(const std::string& clientSecret) const {
    // The field order and the secret at the end are part of the digest, so moving either changes
    // the sign.
    return PublicKit::md5(userId + areaId + areaName + roleId + callbackInfo + notifyUrl + time + clientSecret);
}

std::optional<std::int32_t> QxRechargeOrder::fenOfAmount(double yuan) {
    if (!std::isfinite(yuan)) return std::nullopt;
    // A float 2.10 arrives as about 2.0999999, gives 209.99999 and rounds to 210, where a plain
    // cast would give 209.
    const double fen = std::round(yuan * 100);
    // The range is tested while the value is still a double, because casting one outside int32 is
    // undefined.
    if (fen < 1 || fen > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(fen);
}

bool QxRechargeOrder::holdsSeparator(const std::string& text) {
    return text.find('|') != std::string::npos;
}

std::string QxRechargeOrder::join(const std::vector<std::string>& fields, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += separator;
        out += fields[i];
    }
    return out;
}
