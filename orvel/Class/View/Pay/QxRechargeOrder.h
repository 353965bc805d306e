#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What every order of the recharge screens shares: the game's fields of the running recharge, the time, the
// amount in fen and the sign, and the "|"-joined value the platform's server splits. The server splits at
// "|" and nowhere else, so a field holding one would shift every field after it: such an order is refused
// before it is built. Main thread.
class QxRechargeOrder {
  public:
    // The game's fields of the running recharge (KUser's oldUid, KGameData's area, role, pass-through info and
    // notification address) and the current time.
    static QxRechargeOrder current();

    std::string userId;
    std::string areaId;
    std::string areaName;
    std::string roleId;
    std::string callbackInfo;
    std::string notifyUrl;
    // Seconds since 1970, truncated, as 64-bit decimal text.
    std::string time;

    // False when one of the game's fields holds the separator.
    bool fieldsCanBeJoined() const;
    // MD5 text of user id, area id, area name, role id, pass-through info, notification address and time
    // written one after another, then the client secret. Amounts are not signed.
    std::string signWithSecret(const std::string& clientSecret) const;

    // Fen of an amount in yuan, rounded to the nearest fen (a float yuan amount rarely holds its fen exactly:
    // 2.10 is 2.0999999). Nothing for an amount that is not finite, of 0 fen or less, or beyond what the
    // value's 32-bit decimal field holds.
    static std::optional<std::int32_t> fenOfAmount(double yuan);
    static bool holdsSeparator(const std::string& text);
    // The fields joined by "|" (by `separator`).
    static std::string join(const std::vector<std::string>& fields, const char* separator = "|");

    // The alerts of a refused order (untitled).
    static constexpr const char* kBadAmountMessage = "请选择或输入金额";
    static constexpr const char* kBadFieldsMessage = "生成订单流水号失败";
};
