#pragma once

#include <memory>
#include <string>

// An immutable URL, parsed strictly: scheme, user info, host as written (case kept), port, path, query and
// fragment. Text that is no URL (a space, a raw non-ASCII byte, a bad escape, a bad port ...) gives none.
class NSURL {
  public:
    // None when the text is not a URL. A text without scheme is a relative URL (path, query, fragment only).
    static std::shared_ptr<const NSURL> URLWithString(const std::string& text);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }  // as written: "PAY" stays "PAY"
    const std::string& user() const { return user_; }
    const std::string& host() const { return host_; }  // as written; an IPv6 literal without its brackets
    int port() const { return port_; }                 // -1 when the URL names none
    const std::string& path() const { return path_; }  // still escaped
    const std::string& query() const { return query_; }
    bool hasQuery() const { return hasQuery_; }
    const std::string& fragment() const { return fragment_; }
    bool hasFragment() const { return hasFragment_; }
    bool hasAuthority() const { return hasAuthority_; }

    // True for http and https (any letter case) with a host: what the URL loading system can fetch.
    bool isHTTP() const;

    struct Key {
      private:
        Key() = default;
        friend class NSURL;
    };
    explicit NSURL(Key) {}

  private:
    bool parse(const std::string& text);

    std::string text_, scheme_, user_, host_, path_, query_, fragment_;
    int port_ = -1;
    bool hasQuery_ = false, hasFragment_ = false, hasAuthority_ = false;
};
