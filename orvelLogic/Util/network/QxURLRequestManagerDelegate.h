#pragma once

// Declared for the request manager's callers; nothing sends to it.
class QxURLRequestManagerDelegate {
  public:
    virtual ~QxURLRequestManagerDelegate() = default;
};
