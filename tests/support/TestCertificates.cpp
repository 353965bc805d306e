/*
 * Makes a throwaway certificate authority and a server certificate signed by it, and keeps both as
 * PEM text and as files. The constructor does all the work in a fixed order: two keys, the
 * self-signed authority, the server certificate, the PEM texts, then the files. The authority must
 * exist first because the server certificate takes its issuer name, key identifier and signature
 * from it. A failing step sets error_ and returns with valid_ still false, so callers check
 * valid() before using a path. The authority's private key is dropped when the constructor
 * returns.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>

#include "tests/support/TempDir.h"

namespace qz::test {

namespace {

// Overload resolution picks the free function that matches the pointer type, so one deleter serves
// each Owned<T>.
struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Deleter>;

// Appends the earliest queued OpenSSL error, if there is one, then empties the queue so that
// leftovers do not show up in a later message.
std::string lastSslError(const char* what) {
    std::string out = what;
    const unsigned long code = ERR_get_error();
    if (code) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        out += ": ";
        out += buf;
    }
    ERR_clear_error();
    return out;
}

Owned<EVP_PKEY> makeKey() {
    return Owned<EVP_PKEY>(EVP_EC_gen("P-256"));
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // "hash" reads the subject's public key and "keyid:always" the issuer's key identifier through
    // this context, so the key must be set on the certificate before extensions are added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // X509_add_ext stores a copy, so ext still frees its own object; -1 appends at the end.
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A null issuer and issuerKey make the certificate self-signed: its own name becomes the issuer
// and its own key signs.
Owned<X509> makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                            bool authority) {
    static std::atomic<long> serial{1};
    Owned<X509> cert(X509_new());
    if (!cert) return nullptr;
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // A random serial keeps certificates from different runs (or different objects) apart.
    unsigned char random[8];
    RAND_bytes(random, sizeof random);
    long number = serial.fetch_add(1);
    for (unsigned char b : random) number = (number << 3) ^ b;
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), number & 0x7fffffff);
    // Starting an hour in the past tolerates small clock differences; the end is seven days from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qz test run"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    // A self-signed certificate copies its own subject here, so the name entries must already be
    // in place.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    bool ok = true;
    if (authority) {
        ok = addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        ok = addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
             addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    if (!ok) return nullptr;
    // The signature covers the fields and extensions above, so signing comes last. X509_sign
    // returns the signature's length, hence the test for zero or less.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

std::string pemOf(X509* cert) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
    char* data = nullptr;
    // The buffer belongs to the BIO, so it is copied into the string before the BIO is freed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

std::string pemOf(EVP_PKEY* key) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    // A null cipher writes the key unencrypted, so no passphrase is needed to load it.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

TestCertificates::TestCertificates() : dir_(std::make_unique<TempDir>("qz-certs")) {
    Owned<EVP_PKEY> caKey = makeKey();
    Owned<EVP_PKEY> serverKey = makeKey();
    if (!caKey || !serverKey) {
        error_ = lastSslError("key generation failed");
        return;
    }
    Owned<X509> ca = makeCertificate(caKey.get(), "qz test authority", nullptr, nullptr, true);
    if (!ca) {
        error_ = lastSslError("authority certificate failed");
        return;
    }
    Owned<X509> server = makeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(), false);
    if (!server) {
        error_ = lastSslError("server certificate failed");
        return;
    }
    caPem_ = pemOf(ca.get());
    certPem_ = pemOf(server.get());
    keyPem_ = pemOf(serverKey.get());
    caFile_ = dir_->file("ca.pem");
    certFile_ = dir_->file("server.pem");
    keyFile_ = dir_->file("server-key.pem");
    if (caPem_.empty() || certPem_.empty() || keyPem_.empty() || !TempDir::writeFile(caFile_, caPem_) ||
        !TempDir::writeFile(certFile_, certPem_) || !TempDir::writeFile(keyFile_, keyPem_)) {
        error_ = "cannot write the certificate files";
        return;
    }
    valid_ = true;
}

// Defined here because unique_ptr needs the complete TempDir type, which the header only declares.
TestCertificates::~TestCertificates() = default;

const TestCertificates& TestCertificates::shared() {
    static const TestCertificates instance;
    return instance;
}

}  // namespace qz::test
