/*
 * Keeps one process-wide replacement key and answers with the build's key while that replacement
 * is empty.
 */
#include "core/firma_publica.h"

#include "core/clave_actualizaciones.h"

namespace tolvane {

namespace {
// Built on first use, so it is ready whoever calls first.
std::string& de_prueba() {
    static std::string pem;
    return pem;
}
}  // namespace

const char* const FirmaPublica::PEM = TOLVANE_CLAVE_ACTUALIZACIONES;

std::string FirmaPublica::pem() {
    return de_prueba().empty() ? std::string(PEM) : de_prueba();
}

void FirmaPublica::usar_en_pruebas(const std::string& pem) {
    de_prueba() = pem;
}

}  // namespace tolvane
