#pragma once
// FirmaPublica: the public half of the key that signs the update manifest, built into the client
// (which key is a build setting; the private half never leaves the update service).

#include <string>

namespace tolvane {

class FirmaPublica {
public:
    // The built-in PEM (SubjectPublicKeyInfo, RSA 3072).
    static const char* const PEM;
    // The key in use: PEM, or the one a test put in its place.
    static std::string pem();
    // For tests: checks use this key from now on; "" goes back to PEM.
    static void usar_en_pruebas(const std::string& pem);
};

}  // namespace tolvane
