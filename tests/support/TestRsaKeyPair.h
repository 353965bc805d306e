#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qz::test {

class TempDir;

// An RSA key pair (2048 bits) made fresh when the object is built, written as PEM files into a private
// temporary folder that goes away with the object: the private key signs wallet results, the public key is
// what the platform peer hands out in wallet order answers. Checks use OpenSSL directly, never the code under
// test.
class TestRsaKeyPair {
  public:
    TestRsaKeyPair();
    ~TestRsaKeyPair();
    TestRsaKeyPair(const TestRsaKeyPair&) = delete;
    TestRsaKeyPair& operator=(const TestRsaKeyPair&) = delete;

    // One pair for the whole test run, made on first use (thread-safe).
    static const TestRsaKeyPair& shared();

    bool valid() const { return valid_; }
    const std::string& error() const { return error_; }

    const std::string& privateKeyFile() const { return privateKeyFile_; }  // PKCS #8 PEM, mode 0600
    const std::string& publicKeyFile() const { return publicKeyFile_; }    // SubjectPublicKeyInfo PEM
    const std::string& publicKeyDer() const { return publicKeyDer_; }
    // Base64 of the DER SubjectPublicKeyInfo, one line: the form the platform hands the key over in.
    const std::string& publicKeyBase64() const { return publicKeyBase64_; }

    // RSASSA-PKCS1-v1_5 with SHA-1 over `message`, the signature in Base64, checked against this public key.
    bool verify(const std::string& message, const std::string& signatureBase64) const;

  private:
    std::unique_ptr<TempDir> dir_;
    bool valid_ = false;
    std::string error_;
    std::string privateKeyFile_, publicKeyFile_, publicKeyDer_, publicKeyBase64_;
};

}  // namespace qz::test
