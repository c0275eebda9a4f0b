/*
 * Checks a signature step by step, trimming, loading the key, decoding and only then verifying; a
 * step that fails ends in false.
 */
#include "core/firma.h"

#include "core/firma_publica.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"

namespace tolvane {

namespace {
std::string recortar(const std::string& s) {
    const char* blancos = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blancos);
    // All blank: going on would hand npos to substr, which throws.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blancos) - a + 1);
}
}  // namespace

bool Firma::valida(const engine::Bytes& datos, const std::string& firma_b64) {
    const std::string firma = recortar(firma_b64);
    if (datos.empty() || firma.empty()) return false;
    const std::string pem = FirmaPublica::pem();
    if (!engine::Crypto::is_rsa_public_key(pem)) {
        engine::log_warning("[Firma] La clave pública no se pudo cargar.");
        return false;
    }
    const engine::Bytes bruta = engine::Crypto::base64_decode(firma);
    if (bruta.empty()) return false;
    // The verifier is given the digest, not the data, so the hashing happens here.
    return engine::Crypto::verify_rsa_sha256(pem, engine::Crypto::sha256(datos), bruta);
}

}  // namespace tolvane
