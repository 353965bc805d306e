#pragma once

#include <memory>
#include <string>

namespace qz::test {

class TempDir;

// A certificate authority and a server certificate for 127.0.0.1 and localhost, made fresh (EC P-256) when
// the object is built, written as PEM files into a private temporary folder that goes away with the object.
// Clients trust the server by being told caFile(); a client given any other authority is refused.
class TestCertificates {
  public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // One set for the whole test run, made on first use (thread-safe).
    static const TestCertificates& shared();

    bool valid() const { return valid_; }
    const std::string& error() const { return error_; }

    const std::string& caFile() const { return caFile_; }      // PEM certificate of the authority
    const std::string& certFile() const { return certFile_; }  // PEM server certificate
    const std::string& keyFile() const { return keyFile_; }    // PEM server private key
    const std::string& caPem() const { return caPem_; }
    const std::string& certPem() const { return certPem_; }
    const std::string& keyPem() const { return keyPem_; }

  private:
    std::unique_ptr<TempDir> dir_;
    bool valid_ = false;
    std::string error_;
    std::string caFile_, certFile_, keyFile_;
    std::string caPem_, certPem_, keyPem_;
};

}  // namespace qz::test
