/*
 * Keeps one process-wide factory that builds the platform part for each box, and yields null until
 * one is installed.
 */
#include "runtime/engine/CCEditBoxImpl.h"

NS_CC_BEGIN

namespace {
CCEditBoxImpl::Maker& maker() {
    static auto* installed = new CCEditBoxImpl::Maker();
    return *installed;
}
}  // namespace

void CCEditBoxImpl::setMaker(Maker m) {
    maker() = std::move(m);
}

std::unique_ptr<CCEditBoxImpl> CCEditBoxImpl::make(CCEditBox& box) {
    return maker() ? maker()(box) : nullptr;
}

NS_CC_END
