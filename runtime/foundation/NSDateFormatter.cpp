/*
 * Compiles a date pattern into a list of fields, then walks that list both to print a time and to
 * read one. Literals are fields with letter 0, so both directions share one loop shape. Reading
 * collects numbers, checks their ranges and lets mktime turn local time into seconds. An invalid
 * pattern leaves a partial list, which is why both conversions test valid_ first.
 */
#include "runtime/foundation/NSDateFormatter.h"

#include <cmath>
#include <cstdio>
#include <ctime>

NSDateFormatter::NSDateFormatter(const std::string& dateFormat) {
    setDateFormat(dateFormat);
}

void NSDateFormatter::setDateFormat(const std::string& dateFormat) {
    format_ = dateFormat;
    fields_.clear();
    valid_ = true;
    auto literal = [&](const std::string& text) {
        // Neighbouring literals join into one field: in "yyyy, MM" the comma and the blank become
        // ", ".
        if (!fields_.empty() && fields_.back().letter == 0) {
            fields_.back().literal += text;
        } else {
            fields_.push_back(Field{0, 0, text});
        }
    };
    for (size_t i = 0; i < dateFormat.size();) {
        char c = dateFormat[i];
        if (c == '\'') {
            size_t end = dateFormat.find('\'', i + 1);
            if (end == std::string::npos) {
                valid_ = false;
                return;
            }
            // '' is one quote.
            literal(end == i + 1 ? std::string("'") : dateFormat.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter) {
            literal(std::string(1, c));
            ++i;
            continue;
        }
        // A field is a run of one letter, so "yyyyMMdd" splits into widths 4, 2 and 2 without
        // separators; a run such as "MMM" is refused below.
        size_t run = i;
        while (run < dateFormat.size() && dateFormat[run] == c) ++run;
        int width = static_cast<int>(run - i);
        bool known = (c == 'y' && (width == 4 || width == 2)) ||
                     ((c == 'M' || c == 'd' || c == 'H' || c == 'm' || c == 's') && width == 2);
        if (!known) {
            valid_ = false;
            return;
        }
        fields_.push_back(Field{c, width, ""});
        i = run;
    }
}

std::string NSDateFormatter::stringFromDate(double secondsSince1970) const {
    if (!valid_ || !std::isfinite(secondsSince1970)) return "";
    // Floor, not truncation, keeps times before 1970 in the right second: -0.5 belongs to second
    // -1, not 0.
    std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    std::string out;
    auto number = [&](long value, int width) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*ld", width, value);
        out += digits;
    };
    for (const Field& f : fields_) {
        switch (f.letter) {
            case 0: out += f.literal; break;
            case 'y': number(f.width == 2 ? (local.tm_year + 1900L) % 100 : local.tm_year + 1900L, f.width); break;
            case 'M': number(local.tm_mon + 1, 2); break;
            case 'd': number(local.tm_mday, 2); break;
            case 'H': number(local.tm_hour, 2); break;
            case 'm': number(local.tm_min, 2); break;
            case 's': number(local.tm_sec, 2); break;
        }
    }
    return out;
}

std::optional<double> NSDateFormatter::dateFromString(const std::string& text) const {
    if (!valid_) return std::nullopt;
    // Fields missing from the pattern keep these values: "HH:mm" read from "08:30" gives
    // 2000-01-01 08:30:00 local time.
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    size_t at = 0;
    for (const Field& f : fields_) {
        if (f.letter == 0) {
            // The position moves only past matched characters, so it stays at or below the text's
            // size, as compare requires; a text that ends early simply differs.
            if (text.compare(at, f.literal.size(), f.literal) != 0) return std::nullopt;
            at += f.literal.size();
            continue;
        }
        int value = 0;
        // Takes exactly the field's width in digits, so "7" fails for MM where "07" passes.
        for (int k = 0; k < f.width; ++k, ++at) {
            if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
            value = value * 10 + (text[at] - '0');
        }
        switch (f.letter) {
            case 'y': year = f.width == 2 ? 2000 + value : value; break;
            case 'M': month = value; break;
            case 'd': day = value; break;
            case 'H': hour = value; break;
            case 'm': minute = value; break;
            case 's': second = value; break;
        }
    }
    if (at != text.size()) return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested first because it indexes kDays. 2024-02-29 passes as 28 + 1; 2023-02-29
    // does not.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Negative lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    // A result of -1 means failure but is also the second before the epoch, which falls in local
    // year 1969 or 1970, so those years are let through. mktime also rewrites the fields, and
    // comparing them with the input exposes a shifted time: 02:30 on a day that jumps from 02:00
    // to 03:00 comes back with another hour.
    std::time_t t = std::mktime(&local);
    // mktime moves a time that the zone skips; such a text names no moment.
    if (t == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970)) return std::nullopt;
    if (local.tm_year != year - 1900 || local.tm_mon != month - 1 || local.tm_mday != day || local.tm_hour != hour ||
        local.tm_min != minute || local.tm_sec != second)
        return std::nullopt;
    return static_cast<double>(t);
}
