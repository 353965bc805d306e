#include "runtime/engine/CCLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

NS_CC_BEGIN

namespace {

// Never destroyed: detached workers may still log while the process runs its exit handlers.
std::mutex& g_logMutex = *new std::mutex;
bool g_echo = true;

std::deque<std::string>& captured() {
    static auto* lines = new std::deque<std::string>;
    return *lines;
}

// Cuts at most kMaxLogLen bytes without leaving half a UTF-8 sequence at the end.
void limit(std::string& text) {
    if (text.size() <= kMaxLogLen) return;
    size_t cut = kMaxLogLen;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
}

}  // namespace

void CCLogText(const std::string& message) {
    std::string line = message;
    limit(line);
    line.insert(0, "Cocos2d: ");
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_echo) std::fprintf(stderr, "%s\n", line.c_str());
    auto& lines = captured();
    lines.push_back(std::move(line));
    while (lines.size() > CCLogCapture::kMaxLines) lines.pop_front();
}

void CCLog(const char* format, ...) {
    if (!format) return;
    // One byte past the limit, so limit() sees a cut and can back off to a whole UTF-8 sequence.
    std::string text(kMaxLogLen + 2, '\0');
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(text.data(), text.size(), format, ap);
    va_end(ap);
    if (n < 0) return;
    text.resize(std::min(static_cast<size_t>(n), kMaxLogLen + 1));
    CCLogText(text);
}

std::vector<std::string> CCLogCapture::lines() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return {captured().begin(), captured().end()};
}

void CCLogCapture::clear() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    captured().clear();
}

bool CCLogCapture::contains(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    for (const auto& l : captured())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void CCLogCapture::setEchoToStderr(bool echo) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_echo = echo;
}

NS_CC_END
