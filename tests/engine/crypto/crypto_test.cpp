/*
 * Checks the static functions of Crypto against known digests, small decode tables and signatures
 * made on the spot by a test key. The signature test chains the calls: a text is hashed, the same
 * text is signed by key(), and PEM, digest and signature go to verify_rsa_sha256. A refusal shows
 * there as false, and as empty Bytes from base64_decode and sha256_file.
 */
#include "engine/crypto/crypto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/paths.h"
#include "tests/support/test_env.h"
#include "tests/support/update_test_kit.h"

namespace {

using engine::Bytes;
using engine::Crypto;

Bytes bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

const test_support::TestKey& key() {
    // Built on the first call and then shared by the tests, so the PEM and the signature that one
    // test compares belong to the same pair.
    static test_support::TestKey k(3072);
    return k;
}

TEST(Crypto, Sha256KnownDigests) {
    struct Case {
        std::string data;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crypto::hex_encode(Crypto::sha256(c.data)), c.hex) << c.data;
        EXPECT_EQ(Crypto::hex_encode(Crypto::sha256(bytes(c.data))), c.hex) << c.data;
    }
}

TEST(Crypto, FileDigestMatchesInMemoryAcrossBlockEdges) {
    test_support::TempDir dir;
    // Sizes around the 1 MiB block, so a block boundary bug shows.
    for (size_t size :
         {size_t(0), Crypto::FILE_BLOCK - 1, Crypto::FILE_BLOCK, Crypto::FILE_BLOCK * 2 + 7}) {
        std::string data(size, '\0');
        // The pattern repeats every 251 bytes, which does not divide the block size, so
        // consecutive blocks differ and one read twice or out of order changes the digest.
        for (size_t i = 0; i < size; ++i) data[i] = char(i * 131 % 251);
        const auto file = dir.path() / ("f" + std::to_string(size));
        // The unnamed stream dies at the end of this statement, which flushes and closes the file
        // before sha256_file opens it.
        std::ofstream(file, std::ios::binary) << data;
        EXPECT_EQ(Crypto::sha256_file(file.string()), Crypto::sha256(data)) << size;
    }
    EXPECT_TRUE(Crypto::sha256_file((dir.path() / "missing").string()).empty());
}

TEST(Crypto, Base64DecodeTable) {
    struct Case {
        const char* text;
        const char* decoded;  // nullptr: refused
    } cases[] = {
        {"aGVsbG8=", "hello"}, {"aGVsbG8h", "hello!"}, {"aGk=", "hi"},    {"aA==", "h"},
        {" aGk=\n", "hi"},     {"aG\nk=", "hi"},       {"aGk", nullptr},  {"aGk*", nullptr},
        {"a===", nullptr},     {"aA==aGk=", nullptr},  {"aG=k", nullptr}, {"", nullptr},
        {"   ", nullptr},      {"-_==", nullptr},
    };
    for (const auto& c : cases) {
        // Refused text and empty text both give empty Bytes, so "" sits among the refusals.
        // Whitespace is skipped even inside a group, but "aGk" lacks its padding and is refused.
        const Bytes out = Crypto::base64_decode(c.text);
        if (c.decoded)
            EXPECT_EQ(std::string(out.begin(), out.end()), c.decoded) << c.text;
        else
            EXPECT_TRUE(out.empty()) << c.text;
    }
}

TEST(Crypto, HexEncode) {
    EXPECT_EQ(Crypto::hex_encode({0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
    EXPECT_EQ(Crypto::hex_encode({}), "");
}

TEST(Crypto, VerifiesOnlyTheSignedDigestUnderItsKey) {
    const std::string data = "{\"build\": 7}";
    const Bytes digest = Crypto::sha256(data);
    const std::string sig_raw = key().sign_raw(data);
    const Bytes sig = bytes(sig_raw);
    EXPECT_TRUE(Crypto::verify_rsa_sha256(key().public_pem(), digest, sig));

    Bytes flipped = sig;
    flipped[10] ^= 1;
    Bytes other_digest = Crypto::sha256(std::string("{\"build\": 8}"));
    test_support::TestKey other(2048);
    Bytes truncated(sig.begin(), sig.end() - 1);
    EXPECT_FALSE(Crypto::verify_rsa_sha256(key().public_pem(), digest, flipped));
    EXPECT_FALSE(Crypto::verify_rsa_sha256(key().public_pem(), other_digest, sig));
    EXPECT_FALSE(Crypto::verify_rsa_sha256(other.public_pem(), digest, sig));
    EXPECT_FALSE(Crypto::verify_rsa_sha256(key().public_pem(), digest, truncated));
    EXPECT_FALSE(Crypto::verify_rsa_sha256(key().public_pem(),
                                           Bytes(digest.begin(), digest.end() - 1), sig));
    EXPECT_FALSE(Crypto::verify_rsa_sha256(key().public_pem(), digest, {}));
    EXPECT_FALSE(Crypto::verify_rsa_sha256("not a key", digest, sig));
    EXPECT_FALSE(Crypto::verify_rsa_sha256("", digest, sig));
}

TEST(Crypto, RecognisesRsaPublicKeysOnly) {
    EXPECT_TRUE(Crypto::is_rsa_public_key(key().public_pem()));
    // A trailing and leading line break, as stored in the client, still loads.
    EXPECT_TRUE(Crypto::is_rsa_public_key("\n" + key().public_pem()));
    std::string broken = key().public_pem();
    // The choice of letter makes sure that the text changes whatever the key. Erasing 8 base64
    // characters then drops 6 bytes, so the lengths encoded in the key no longer fit its contents.
    broken[40] = broken[40] == 'A' ? 'B' : 'A';
    broken.erase(100, 8);
    EXPECT_FALSE(Crypto::is_rsa_public_key(broken));
    EXPECT_FALSE(
        Crypto::is_rsa_public_key("-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n"));
}

}  // namespace
