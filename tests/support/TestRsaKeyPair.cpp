/*
 * Generates an RSA key, offers it as PEM files and its public half also as DER and Base64, and
 * checks signatures against it. The constructor fills everything and sets valid_ last, so a failed
 * step leaves it false with error_ set. The key object itself is not kept: verify() rebuilds the
 * public key from publicKeyDer_ on each call.
 */
#include "tests/support/TestRsaKeyPair.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <memory>

#include "tests/support/PeerCrypto.h"
#include "tests/support/TempDir.h"

namespace qz::test {

namespace {

struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

std::string memText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

TestRsaKeyPair::TestRsaKeyPair() : dir_(std::make_unique<TempDir>("qz-rsa")) {
    std::unique_ptr<EVP_PKEY, Deleter> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048}));
    std::unique_ptr<BIO, Deleter> priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
    if (!key || !priv || !pub ||
        PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) {
        error_ = "cannot make an RSA key pair";
        return;
    }
    unsigned char* der = nullptr;
    // With a null der, i2d_PUBKEY allocates the buffer itself, so it must go back through
    // OPENSSL_free once copied.
    const int n = i2d_PUBKEY(key.get(), &der);
    if (n <= 0) {
        error_ = "cannot write the public key";
        return;
    }
    publicKeyDer_.assign(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    publicKeyBase64_ = peercrypto::base64(publicKeyDer_);
    privateKeyFile_ = dir_->file("wallet-private.pem");
    publicKeyFile_ = dir_->file("wallet-public.pem");
    // The file has to exist before chmod can narrow its mode, so the order of these conditions
    // matters.
    if (!dir_->write("wallet-private.pem", memText(priv.get())) ||
        chmod(privateKeyFile_.c_str(), 0600) != 0 || !dir_->write("wallet-public.pem", memText(pub.get()))) {
        error_ = "cannot write the key files into " + dir_->path();
        return;
    }
    valid_ = true;
}

TestRsaKeyPair::~TestRsaKeyPair() = default;

const TestRsaKeyPair& TestRsaKeyPair::shared() {
    static const TestRsaKeyPair pair;
    return pair;
}

// Undecodable or empty signatures, and a pair that failed to build, give false rather than an
// error.
bool TestRsaKeyPair::verify(const std::string& message, const std::string& signatureBase64) const {
    auto signature = peercrypto::unbase64(signatureBase64);
    if (!valid_ || !signature || signature->empty()) return false;
    // d2i_PUBKEY moves the pointer past what it has read, so it gets a local copy.
    const auto* p = reinterpret_cast<const unsigned char*>(publicKeyDer_.data());
    std::unique_ptr<EVP_PKEY, Deleter> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(publicKeyDer_.size())));
    std::unique_ptr<EVP_MD_CTX, Deleter> ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; 0 is a mismatch and a negative value an error, so the result must not
    // be used as a plain truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                            signature->size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace qz::test
