/*
 * Decides whether a text field accepts an edit; the stricter filter builds on the general one.
 */
#include "orvel/Class/Public/KTextFilter.h"

bool KTextFilter::allowsOneByteEdit(const std::string& replacement) {
    return replacement.size() <= 1 && replacement != " " && allowsEdit(replacement);
}

bool KTextFilter::allowsEdit(const std::string& replacement) {
    return replacement.find('|') == std::string::npos;
}
