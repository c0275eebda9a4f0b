/*
 * Signs data with RSA keys made during the run and checks which pairs of data and signature the
 * update check accepts. The public key in use is a static override that outlives a single test, so
 * the fixture sets it before each one and changes it again afterwards. The last test looks at the
 * built-in key instead.
 */
#include "core/firma.h"

#include <gtest/gtest.h>

#include "core/firma_publica.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "tests/support/update_test_kit.h"

namespace {

using tolvane::Firma;
using tolvane::FirmaPublica;

engine::Bytes bytes(const std::string& s) {
    return engine::Bytes(s.begin(), s.end());
}

class FirmaTest : public ::testing::Test {
protected:
    // Made on first use and shared by the tests, because generating a 3072-bit key is slow.
    static const test_support::TestKey& clave() {
        static test_support::TestKey k(3072);
        return k;
    }
    void SetUp() override { FirmaPublica::usar_en_pruebas(clave().public_pem()); }
    void TearDown() override { FirmaPublica::usar_en_pruebas(""); }
    engine::LogCapture log;
};

TEST_F(FirmaTest, AcceptsOnlyTheExactBytesSignedByTheKey) {
    const std::string datos = "{\"build\": 12, \"version\": \"1.2\"}\n";
    const std::string firma = clave().sign_base64(datos);
    test_support::TestKey otra(2048);
    std::string otro_byte = datos;
    // Turns build 12 into 32: same length and still well formed, so only the signature can tell.
    otro_byte[10] = '3';
    // A 3072-bit signature has 384 bytes, so keeping 383 drops one. In base64 it is 512
    // characters; cutting 8 leaves 504, which still decodes, to 378 bytes.
    struct Caso {
        const char* nombre;
        std::string datos;
        std::string firma;
        bool valida;
    } casos[] = {
        {"as served", datos, firma, true},
        {"white space around the signature", datos, " \n" + firma + "\r\n\t", true},
        {"one byte changed", otro_byte, firma, false},
        {"one more byte", datos + " ", firma, false},
        {"another key", datos, otra.sign_base64(datos), false},
        {"truncated signature", datos,
         test_support::TestKey::base64(clave().sign_raw(datos).substr(0, 383)), false},
        {"truncated base64", datos, firma.substr(0, firma.size() - 8), false},
        {"not base64", datos, "%%" + firma.substr(2), false},
        {"blank signature", datos, " \n ", false},
        {"no data", "", firma, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Firma::valida(bytes(c.datos), c.firma), c.valida) << c.nombre;
}

TEST_F(FirmaTest, AKeyThatDoesNotLoadRejectsEverything) {
    const std::string datos = "x";
    // The signature is genuine, so the rejection can only come from the key.
    const std::string firma = clave().sign_base64(datos);
    FirmaPublica::usar_en_pruebas("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    EXPECT_FALSE(Firma::valida(bytes(datos), firma));
    EXPECT_TRUE(log.contains("[Firma] La clave pública no se pudo cargar."));
}

TEST_F(FirmaTest, TheBuiltInKeyIsAnRsa3072PublicKey) {
    FirmaPublica::usar_en_pruebas("");
    const std::string pem = FirmaPublica::PEM;
    // A development build makes its key at configure time: one without it cannot check updates.
    ASSERT_NE(pem.find("BEGIN"), std::string::npos) << "built without an update key";
    EXPECT_TRUE(engine::Crypto::is_rsa_public_key(pem));
    // Line break, the two marker lines and 564 base64 characters in nine lines.
    EXPECT_EQ(pem.size(), 626u);
    // This line break is the first of the 626 characters: 1 + 27 + 573 + 25, each line counted
    // with its break.
    EXPECT_EQ(pem.front(), '\n');
    EXPECT_EQ(FirmaPublica::pem(), pem);
}

}  // namespace
