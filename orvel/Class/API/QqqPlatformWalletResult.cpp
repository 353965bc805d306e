/*
 * Cuts the wallet's result text at fixed markers, searching from left to right. Each early return
 * hands back what was filled so far, so the parts after the first failed step keep their defaults.
 */
#include "orvel/Class/API/QqqPlatformWalletResult.h"

#include <string_view>

#include "runtime/foundation/JsonValue.h"

namespace {
// The text from `from` up to the next double quote; empty (and `end` at npos) without a closing quote.
std::string quoted(std::string_view text, std::size_t from, std::size_t& end) {
    end = from < text.size() ? text.find('"', from) : std::string_view::npos;
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(from, end - from));
}
}  // namespace

QqqPlatformWalletResult QqqPlatformWalletResult::fromResultDictionary(const Json::Value& result) {
    QqqPlatformWalletResult out;
    const Json::Value& status = qz::json::member(result, "resultStatus");
    out.statusCode = status.isNull() ? 0 : qz::json::intValue(status);
    const Json::Value& memo = qz::json::member(result, "memo");
    if (memo.isString()) out.statusMessage = memo.asString();
    if (out.statusCode != kPaid) return out;
    const Json::Value& text = qz::json::member(result, "result");
    if (!text.isString()) return out;
    const std::string whole = text.asString();
    const std::string_view view = whole;

    static constexpr std::string_view kSignTypeMarker = "&sign_type=\"";
    static constexpr std::string_view kSignMarker = "sign=\"";
    const std::size_t typeAt = view.find(kSignTypeMarker);
    if (typeAt == std::string_view::npos) {
        out.resultString = whole;
        return out;
    }
    // For a="1"&sign_type="RSA"&sign="xyz" the signed text is a="1", its quotes included and the
    // marker left out; the steps below then yield RSA and xyz.
    out.resultString = whole.substr(0, typeAt);
    std::size_t typeEnd = 0;
    out.signType = quoted(view, typeAt + kSignTypeMarker.size(), typeEnd);
    if (typeEnd == std::string_view::npos) return out;
    // Searching behind the type's closing quote keeps a sign=" inside the signed text from being
    // taken for the signature.
    const std::size_t signAt = view.find(kSignMarker, typeEnd + 1);
    if (signAt == std::string_view::npos) return out;
    std::size_t signEnd = 0;
    out.signString = quoted(view, signAt + kSignMarker.size(), signEnd);
    return out;
}
