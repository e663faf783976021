/*
 * Makes a throwaway P-256 certificate authority and a server certificate signed by it, then writes
 * both certificates and the server's private key as PEM files. The constructor drives the helpers
 * in a fixed order: keys, then the self-signed authority, then the server certificate, which takes
 * its issuer name and key identifier from the finished authority. The authority's private key is
 * not written to disk, so nothing more can be signed with it once the constructor returns.
 * Failures are reported through GoogleTest, not thrown.
 */
#include "tests/support/TestCa.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace TestSupport {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Holds null when OpenSSL cannot generate the key; the constructor checks for that before using
// it.
KeyPtr MakeKey()
{
    return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// A failed assertion returns from this helper only, so the caller goes on with a certificate that
// lacks the extension and the test is marked as failed.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The values "hash" and "keyid" are worked out from the certificates in this context, so the
    // subject's public key must be set before extensions are added.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value);
    ASSERT_NE(extension, nullptr) << "extension " << OBJ_nid2sn(nid) << " = " << value;
    // X509_add_ext stores its own copy, so the extension still has to be freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key`, signed by `issuerKey` (self-signed when `issuer` is null).
CertPtr MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                        const std::vector<std::pair<int, const char*>>& extensions)
{
    CertPtr certificate(X509_new(), &X509_free);
    X509* cert = certificate.get();
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour in the past keeps a slightly late clock from finding the certificate not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    for (const auto& [nid, value] : extensions) {
        AddExtension(cert, issuer != nullptr ? issuer : cert, nid, value);
    }
    // Signing comes last because the signature covers every field and extension set above.
    EXPECT_GT(X509_sign(cert, issuerKey, EVP_sha256()), 0) << "signing " << commonName;
    return certificate;
}

// Either pointer may be null to leave that part out of the file.
void WritePem(const std::string& path, X509* certificate, EVP_PKEY* key)
{
    BIO* bio = BIO_new_file(path.c_str(), "w");
    ASSERT_NE(bio, nullptr) << "cannot write " << path;
    if (certificate != nullptr) {
        PEM_write_bio_X509(bio, certificate);
    }
    if (key != nullptr) {
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    }
    BIO_free(bio);
}

}  // namespace

TestCa::TestCa(const std::filesystem::path& folder, const std::string& name, const std::string& serverNames)
{
    // Set before anything can fail, so the getters return paths even after an early return. The
    // name "x" gives x.pem, x-server.pem and x-server-key.pem.
    m_caFile = (folder / (name + ".pem")).string();
    m_serverCertFile = (folder / (name + "-server.pem")).string();
    m_serverKeyFile = (folder / (name + "-server-key.pem")).string();

    KeyPtr caKey = MakeKey();
    KeyPtr serverKey = MakeKey();
    if (!caKey || !serverKey) {
        ADD_FAILURE() << "cannot make EC keys";
        return;
    }
    CertPtr ca = MakeCertificate(caKey.get(), name, nullptr, caKey.get(), 1,
                                 {{NID_basic_constraints, "critical,CA:TRUE"},
                                  {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                  {NID_subject_key_identifier, "hash"}});
    CertPtr server = MakeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2,
                                     {{NID_basic_constraints, "CA:FALSE"},
                                      {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                      {NID_ext_key_usage, "serverAuth"},
                                      {NID_subject_alt_name, serverNames.c_str()},
                                      {NID_authority_key_identifier, "keyid"}});
    WritePem(m_caFile, ca.get(), nullptr);
    WritePem(m_serverCertFile, server.get(), nullptr);
    WritePem(m_serverKeyFile, nullptr, serverKey.get());
}

}  // namespace TestSupport
