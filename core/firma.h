#pragma once
// Firma: checks the update manifest's signature (RSASSA-PKCS1-v1_5 over its SHA-256 digest) with
// the built-in public key of FirmaPublica.

#include <string>

#include "engine/core/variant.h"

namespace tolvane {

class Firma {
public:
    // Whether firma_b64 (base64, white space at both ends ignored) signs exactly these bytes.
    // False for empty data, a blank or undecodable signature, or a key that does not load.
    static bool valida(const engine::Bytes& datos, const std::string& firma_b64);
};

}  // namespace tolvane
