#pragma once
// The real client in the world against the development server, for the runs of the world's
// development options: its command line, a run read together with the server's log (so the
// server's pipe never fills while the client plays), the pictures it left, and the run of the
// drag tests that the interface's own tests build on.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace test_support {

// The development password that --user signs in with, for the life of the object.
class ClaveDesarrollo {
public:
    ClaveDesarrollo() { ::setenv("TOLVANE_CLAVE_DESARROLLO", "clave-de-prueba-larga", 1); }
    ~ClaveDesarrollo() { ::unsetenv("TOLVANE_CLAVE_DESARROLLO"); }
};

// The client signed in as `usuario` (account and character made on the first run), in a
// 1280x800 window or headless, with the world options after the others.
inline std::vector<std::string> argumentos_mundo(const TempDir& carpeta, const DevServer& servidor,
                                                 const BootUpdates& arranque, bool ventana,
                                                 const std::string& usuario,
                                                 const std::vector<std::string>& opciones) {
    std::vector<std::string> argv = {TOLVANE_BINARY,
                                     "--user-dir=" + carpeta.str(),
                                     ventana ? "--resolution=1280x800" : "--headless",
                                     "--",
                                     "--servidor=" + servidor.url(),
                                     "--actualizaciones=" + arranque.url(),
                                     "--user=" + usuario,
                                     "--auto"};
    argv.insert(argv.end(), opciones.begin(), opciones.end());
    return argv;
}

// Reads the client and the server together until a client line satisfies `hecho`, the client
// ends, or the guard runs out; answers whether such a line came.
inline bool leer_hasta(ChildProcess& cliente, DevServer& servidor,
                       const std::function<bool(const std::string&)>& hecho,
                       std::chrono::milliseconds tope) {
    const auto fin = std::chrono::steady_clock::now() + tope;
    size_t visto = 0;
    while (true) {
        for (; visto < cliente.lines().size(); ++visto)
            if (hecho && hecho(cliente.lines()[visto])) return true;
        if (!cliente.running() || std::chrono::steady_clock::now() >= fin) break;
        cliente.read_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 8; ++i) servidor.process().read_for(std::chrono::milliseconds(0));
    }
    // An ended client's last lines are still in the pipe: read them to its end.
    if (!cliente.running())
        for (int i = 0; i < 2000 && cliente.read_for(std::chrono::milliseconds(5)); ++i) {
        }
    for (; visto < cliente.lines().size(); ++visto)
        if (hecho && hecho(cliente.lines()[visto])) return true;
    return false;
}

// Until the client ends by itself; killed after the guard (its exit code is then -1).
inline void leer_hasta_el_fin(ChildProcess& cliente, DevServer& servidor,
                              std::chrono::milliseconds tope) {
    leer_hasta(cliente, servidor, nullptr, tope);
    cliente.wait_exit(std::chrono::seconds(10));
    for (int i = 0; i < 2000 && cliente.read_for(std::chrono::milliseconds(5)); ++i) {
    }
    for (int i = 0; i < 64; ++i) servidor.process().read_for(std::chrono::milliseconds(0));
}

inline bool contiene(const std::string& linea, const std::string& texto) {
    return linea.find(texto) != std::string::npos;
}

inline size_t contar(const std::vector<std::string>& lineas, const std::string& texto) {
    return size_t(std::count_if(lineas.begin(), lineas.end(),
                                [&](const std::string& l) { return contiene(l, texto); }));
}

// Every file under the folder, as paths relative to it, sorted.
inline std::vector<std::string> archivos_bajo(const std::filesystem::path& carpeta) {
    std::vector<std::string> out;
    if (!std::filesystem::is_directory(carpeta)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(carpeta))
        if (e.is_regular_file())
            out.push_back(std::filesystem::relative(e.path(), carpeta).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

struct RegistroCorrida {
    std::vector<std::string> lineas;
    int salida = -1;  // the exit code; -1 when it had to be killed
};

// The drag tests' run: the client in the world with the given drag options (--arrastrar,
// --arrastrar-objeto) and any others, until a line holds `hasta` or the guard runs out, then
// ended as closing its window does. Its whole log, for the interface's tests to read the
// "[arrastre]" and "[arrastre-obj]" lines from.
inline RegistroCorrida correr_arrastre(DevServer& servidor, const BootUpdates& arranque,
                                       const std::string& usuario,
                                       const std::vector<std::string>& opciones, bool ventana,
                                       const std::string& hasta, std::chrono::seconds tope) {
    ClaveDesarrollo clave;
    TempDir carpeta;
    ChildProcess cliente(argumentos_mundo(carpeta, servidor, arranque, ventana, usuario, opciones));
    leer_hasta(
        cliente, servidor, [&](const std::string& l) { return contiene(l, hasta); }, tope);
    cliente.signal(SIGTERM);
    leer_hasta_el_fin(cliente, servidor, std::chrono::seconds(20));
    return {cliente.lines(), cliente.exit_code()};
}

}  // namespace test_support
