#pragma once
// Digests, signature checks and the text encodings that go with them (SHA-256, RSA PKCS#1 v1.5,
// base64, hex), over OpenSSL's EVP interfaces. Everything fails soft: empty results, false.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace engine {

class Crypto {
public:
    static constexpr size_t SHA256_SIZE = 32;
    // Files are hashed in blocks of this size, so a large pack never sits in memory whole.
    static constexpr size_t FILE_BLOCK = 1024 * 1024;

    static Bytes sha256(const Bytes& data);
    static Bytes sha256(std::string_view data);
    // The digest of a file (a res://, user:// or absolute path), or empty bytes when it cannot be
    // read.
    static Bytes sha256_file(std::string_view path);

    // Whether signature is an RSASSA-PKCS1-v1_5 signature of a SHA-256 digest under the RSA
    // public key in public_pem (SubjectPublicKeyInfo). False for a key that does not load, a
    // digest of the wrong size or a signature that does not verify.
    static bool verify_rsa_sha256(std::string_view public_pem, const Bytes& digest,
                                  const Bytes& signature);
    // Whether public_pem holds an RSA public key.
    static bool is_rsa_public_key(std::string_view public_pem);

    // Standard base64 (padding required, line breaks and spaces inside are skipped); empty bytes
    // for text that is not base64 or decodes to nothing.
    static Bytes base64_decode(std::string_view text);
    // Lower-case hexadecimal.
    static std::string hex_encode(const Bytes& data);
};

}  // namespace engine
