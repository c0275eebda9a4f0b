/*
 * Computes SHA-256 digests, checks RSA signatures over them and converts base64 and hex text.
 * Digests go through one Sha256 helper, fed in one piece from memory or block by block from a
 * file. A signature check takes the finished digest, not the data, so a caller hashes first and
 * verifies second. OpenSSL objects and the open file are held by unique_ptr, which frees them on
 * the early returns. No state is kept between calls.
 */
#include "engine/crypto/crypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace engine {

namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Digests in parts; an empty result on any failure.
class Sha256 {
public:
    Sha256() : _ctx(EVP_MD_CTX_new()) {
        // _ok is sticky: once a step fails, the later ones do nothing and finish returns empty
        // bytes.
        _ok = _ctx && EVP_DigestInit_ex(_ctx.get(), EVP_sha256(), nullptr) == 1;
    }
    void update(const void* data, size_t size) {
        // Empty input is skipped because its pointer may be null. The digest is then that of zero
        // bytes, which is still 32 bytes long and not an empty result.
        if (_ok && size > 0) _ok = EVP_DigestUpdate(_ctx.get(), data, size) == 1;
    }
    Bytes finish() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!_ok || EVP_DigestFinal_ex(_ctx.get(), out, &len) != 1) return {};
        return Bytes(out, out + len);
    }

private:
    MdCtx _ctx;
    bool _ok = false;
};

Pkey load_public_key(std::string_view pem) {
    if (pem.empty() || pem.size() > 64 * 1024) return nullptr;
    // The size limit above keeps the cast to int exact. The BIO reads the caller's bytes in place,
    // so it must not outlive pem; it ends with this function.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio) return nullptr;
    Pkey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return nullptr;
    return key;
}

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Bytes Crypto::sha256(const Bytes& data) {
    Sha256 h;
    h.update(data.data(), data.size());
    return h.finish();
}

Bytes Crypto::sha256(std::string_view data) {
    Sha256 h;
    h.update(data.data(), data.size());
    return h.finish();
}

Bytes Crypto::sha256_file(std::string_view path) {
    const std::string file = Paths::globalize(path, true);
    if (file.empty()) return {};
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(file.c_str(), "rb"));
    if (!f) return {};
    Sha256 h;
    std::vector<unsigned char> block(FILE_BLOCK);
    while (true) {
        const size_t n = std::fread(block.data(), 1, block.size(), f.get());
        h.update(block.data(), n);
        // A short read means end of file or an error. A file of exactly two blocks takes a third
        // read, which returns 0.
        if (n < block.size()) break;
    }
    // Tested before finish, since a failed read would otherwise give a digest of just the first
    // part of the file.
    if (std::ferror(f.get())) {
        log_warning("[Crypto] Cannot read " + file);
        return {};
    }
    return h.finish();
}

bool Crypto::verify_rsa_sha256(std::string_view public_pem, const Bytes& digest,
                               const Bytes& signature) {
    if (digest.size() != SHA256_SIZE || signature.empty()) return false;
    Pkey key = load_public_key(public_pem);
    if (!key) return false;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    // The padding and the digest type can be set only once verify_init has chosen the operation.
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) != 1)
        return false;
    // The call gives 1 for a match, 0 for a mismatch and may be negative on other errors, so it is
    // compared with 1 rather than used as a truth value.
    return EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(),
                           digest.size()) == 1;
}

bool Crypto::is_rsa_public_key(std::string_view public_pem) {
    return bool(load_public_key(public_pem));
}

Bytes Crypto::base64_decode(std::string_view text) {
    // Decoded here rather than by EVP_DecodeBlock, which accepts a missing padding and reports
    // padding bytes as data.
    std::string clean;
    clean.reserve(text.size());
    for (unsigned char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        clean += char(c);
    }
    if (clean.empty() || clean.size() % 4 != 0) return {};
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int v[4];
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = clean[i + size_t(j)];
            if (c == '=') {
                // Padding only at the very end, at most two, and nothing after it.
                if (!last || j < 2) return {};
                v[j] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return {};
            v[j] = base64_value((unsigned char)c);
            if (v[j] < 0) return {};
        }
        // Four 6-bit values make 24 bits, and each padding character drops one byte. "TWE=" gives
        // 19, 22, 4, 0, so n is 0x4D6100 and the output is 4D 61.
        const uint32_t n =
            uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        out.push_back(uint8_t(n >> 16));
        if (pad < 2) out.push_back(uint8_t(n >> 8));
        if (pad < 1) out.push_back(uint8_t(n));
    }
    return out;
}

std::string Crypto::hex_encode(const Bytes& data) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

}  // namespace engine
