// The real client, headless, against the development update service: a newer build on the
// service is fetched and the program starts again into it, and the restarted one downloads the
// resource groups and reaches the login screen.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "tests/e2e/child_process.h"
#include "tests/support/test_env.h"
#include "tests/support/update_service.h"

namespace fs = std::filesystem;
using std::chrono::seconds;
using test_support::ChildProcess;

namespace {

std::string leer(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void escribir(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The program the client starts again outlives the one the test started: this process adopts
// it, and kills whatever copy of the client is still its child when the test ends.
class Adoptados {
public:
    Adoptados() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Adoptados() {
        for (pid_t pid : clientes()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    // The running copies of the client that are children of this process.
    static std::vector<pid_t> clientes() {
        std::vector<pid_t> out;
        std::error_code ec;
        const fs::path cliente = fs::weakly_canonical(TOLVANE_BINARY, ec);
        for (const auto& e : fs::directory_iterator("/proc", ec)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string stat = leer(e.path() / "stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
            if (ppid != ::getpid() || state == 'Z') continue;
            if (fs::read_symlink(e.path() / "exe", ec) != cliente) continue;
            out.push_back(pid_t(std::stoi(name)));
        }
        return out;
    }
    static std::vector<std::string> argumentos(pid_t pid) {
        const std::string raw = leer("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> out;
        for (size_t at = 0; at < raw.size();) {
            const size_t end = raw.find('\0', at);
            out.push_back(raw.substr(at, end - at));
            at = end == std::string::npos ? raw.size() : end + 1;
        }
        return out;
    }
};

// A privileged port where nothing listens: the login screen's connection fails at once.
const std::string SIN_SERVIDOR = "ws://127.0.0.1:1";

TEST(UpdateBinaryTest, StartsAgainIntoTheNewerBuildWhichDownloadsTheGroupsAndOpensTheLogin) {
#ifndef TOLVANE_DEV_UPDATE_KEYS
    GTEST_SKIP() << "the client embeds a deployment's key: no development update can be signed";
#else
    test_support::UpdateService servicio;
    if (!servicio.available()) GTEST_SKIP() << "no node";
    Adoptados adoptados;
    test_support::TempDir trabajo, usuario;

    // An update one build above the packaged one; the groups are files of their own.
    const engine::Dictionary empaquetada =
        engine::JSON::parse(leer(test_support::source_dir() / "assets" / "version.json"))
            .to_dictionary();
    const int64_t build = empaquetada.get("build", 0).to_int();
    const int64_t nueva = build + 1;
    const fs::path src = trabajo.path() / "src";
    escribir(src / "codigo" / "version.json",
             "{\"version\": \"9.9.9\", \"build\": " + std::to_string(nueva) +
                 ", \"base\": " + std::to_string(empaquetada.get("base", 1).to_int()) + "}");
    const std::vector<std::string> grupos = {"criaturas", "equipo", "personajes", "mundo"};
    for (const std::string& g : grupos) escribir(src / g / g / "prueba.json", "{}");
    ASSERT_TRUE(servicio.build(src, trabajo.path() / "www", TOLVANE_DEV_UPDATE_KEYS));
    ASSERT_TRUE(servicio.serve(trabajo.path() / "www"));

    const std::vector<std::string> propias = {"--actualizaciones=" + servicio.url(),
                                              "--servidor=" + SIN_SERVIDOR};
    std::vector<std::string> argv = {TOLVANE_BINARY, "--headless", "--user-dir=" + usuario.str(),
                                     "--"};
    argv.insert(argv.end(), propias.begin(), propias.end());
    ChildProcess cliente(argv);
    ASSERT_TRUE(cliente.started());

    // The restarted program runs the new build and, past the boot screen, the login screen
    // opens its connection.
    const std::string nueva_linea = "[Arranque] build " + std::to_string(nueva);
    ASSERT_TRUE(cliente.wait_for_text(nueva_linea, seconds(60)));
    ASSERT_TRUE(
        cliente.wait_for_text("[GameClient] No se pudo conectar a " + SIN_SERVIDOR, seconds(60)));
    const std::vector<std::string>& lineas = cliente.lines();
    const auto primera =
        std::find(lineas.begin(), lineas.end(), "[Arranque] build " + std::to_string(build));
    const auto segunda = std::find(lineas.begin(), lineas.end(), nueva_linea);
    EXPECT_LT(primera, segunda) << "the packaged build starts first";
    EXPECT_EQ(
        std::count_if(lineas.begin(), lineas.end(),
                      [](const std::string& l) { return l.rfind("[Arranque] build ", 0) == 0; }),
        2)
        << "one restart, no loop";

    // The first program quit after starting the new one, with the pack as its main pack and the
    // same own options.
    cliente.wait_exit(seconds(10));
    const fs::path carpeta = usuario.path() / "actualizacion";
    const engine::Dictionary actual =
        engine::JSON::parse(leer(carpeta / "actual.json")).to_dictionary();
    EXPECT_EQ(actual.get("build", 0).to_int(), nueva);
    const std::vector<pid_t> vivos = Adoptados::clientes();
    ASSERT_EQ(vivos.size(), 1u);
    const std::vector<std::string> args = Adoptados::argumentos(vivos[0]);
    const auto main_pack = std::find(args.begin(), args.end(), "--main-pack");
    ASSERT_NE(main_pack, args.end());
    ASSERT_NE(main_pack + 1, args.end());
    const fs::path codigo = *(main_pack + 1);
    EXPECT_EQ(codigo.parent_path(), carpeta);
    EXPECT_EQ(codigo.filename().string().rfind("codigo-", 0), 0u);
    EXPECT_TRUE(fs::exists(codigo));
    std::vector<std::string> tras_separador;
    const auto separador = std::find(args.begin(), args.end(), "--");
    if (separador != args.end()) tras_separador.assign(separador + 1, args.end());
    EXPECT_EQ(tras_separador, propias);

    // Every group downloaded, recorded and kept.
    const engine::Dictionary guardados =
        engine::JSON::parse(leer(carpeta / "grupos.json")).to_dictionary();
    for (const std::string& g : grupos) {
        const std::string pck =
            guardados.get(g, engine::Dictionary()).to_dictionary().get("pck", "").to_string();
        EXPECT_EQ(fs::path(pck).filename().string().rfind(g + "-", 0), 0u) << g;
        EXPECT_TRUE(fs::exists(carpeta / fs::path(pck).filename())) << g;
    }
#endif
}

}  // namespace
