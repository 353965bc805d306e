/*
 * Builds a request URL in one string; the public add methods differ only in how they escape the
 * value before append joins it on.
 */
#include "orvelLogic/Util/network/QxRequestQuery.h"

#include "orvelLogic/Util/QxUtil.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/URLEscaping.h"

using qz::url::escapeComponent;
using qz::url::escapeURL;

QxRequestQuery& QxRequestQuery::add(std::string_view name, std::string_view value) {
    return append(name, escapeComponent(value));
}

QxRequestQuery& QxRequestQuery::addEscaped(std::string_view name, std::string_view value) {
    // "a&b" becomes "a%26b", then "a%2526b".
    return append(name, escapeURL(escapeComponent(value)));
}

QxRequestQuery& QxRequestQuery::addAddress(std::string_view name, std::string_view value) {
    return append(name, escapeURL(QxUtil::makeEncodeHttpTypeParaForString(escapeComponent(value))));
}

QxRequestQuery& QxRequestQuery::append(std::string_view name, const std::string& escaped) {
    // The base is escaped once, when the first parameter arrives; doing it later would escape
    // finished parameters again.
    if (first_) text_ = escapeURL(text_);
    text_ += first_ ? "?" : "&";
    first_ = false;
    text_ += escapeComponent(name);
    text_ += '=';
    text_ += escaped;
    return *this;
}

std::shared_ptr<const NSURL> QxRequestQuery::URL() const {
    return NSURL::URLWithString(text_);
}
