/*
 * Makes a shared, read-only error, moving both strings into it.
 */
#include "runtime/foundation/NSError.h"

std::shared_ptr<const NSError> NSError::errorWithDomain(std::string domain, long code, std::string description) {
    return std::make_shared<const NSError>(std::move(domain), code, std::move(description));
}
