/*
 * Hands the text straight to the runtime's form encoder, unchanged.
 */
#include "orvel/Class/Public/URLEncode.h"

#include "runtime/foundation/URLEscaping.h"

std::string urlencode(std::string_view text) {
    return qz::url::formEncode(text);
}
