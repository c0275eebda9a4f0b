#pragma once
// Test-only makers for the update tests: an RSA key pair that signs like the update service
// (PKCS#1 v1.5 over SHA-256, base64), and zip archives with chosen entry names. Header-only, for
// test programs that link test_support, which links OpenSSL and libzip for them.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class TestKey {
public:
    explicit TestKey(int bits = 2048) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits);
        EVP_PKEY_keygen(ctx, &_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TestKey() { EVP_PKEY_free(_key); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    std::string public_pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, _key);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        std::string out(data, size_t(n));
        BIO_free(bio);
        return out;
    }

    std::string sign_raw(const std::string& data) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t len = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, _key);
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size());
        std::string sig(len, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        sig.resize(len);
        return sig;
    }
    std::string sign_base64(const std::string& data) const { return base64(sign_raw(data)); }

    static std::string base64(const std::string& raw) {
        std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
        const int n =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(raw.data()), int(raw.size()));
        out.resize(size_t(n));
        return out;
    }

private:
    EVP_PKEY* _key = nullptr;
};

// Writes a zip archive holding these (name, content) entries, names exactly as given.
inline bool make_zip(const std::filesystem::path& file,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::create_directories(file.parent_path());
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    for (const auto& [name, content] : entries) {
        // libzip copies the data only when the archive is closed: keep it alive until then. An
        // empty entry gets no buffer: libzip never frees one of length zero.
        void* copy = nullptr;
        if (!content.empty()) {
            copy = ::malloc(content.size());
            std::memcpy(copy, content.data(), content.size());
        }
        zip_source_t* src = zip_source_buffer(zip, copy, content.size(), 1);
        if (zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_RAW) < 0) {
            zip_source_free(src);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

}  // namespace test_support
