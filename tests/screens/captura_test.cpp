// Where a picture named on the command line may go: only inside the screenshots folder of the
// per-user data folder, as a .png file; anything else is refused with a warning that names it.

#include "screens/captura.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace {

using tolvane::captura::carpeta;
using tolvane::captura::ruta;

struct Caso {
    const char* dada;
    std::optional<std::string> ruta;     // none: refused
    std::optional<std::string> carpeta;  // the same name taken as a folder
};

const Caso CASOS[] = {
    {"login.png", "user://capturas/login.png", "user://capturas/login.png"},
    {"pantallas/es/login.png", "user://capturas/pantallas/es/login.png",
     "user://capturas/pantallas/es/login.png"},
    {"./a//b.png", "user://capturas/a/b.png", "user://capturas/a/b.png"},
    {"demo", std::nullopt, "user://capturas/demo"},
    {"demo/", std::nullopt, "user://capturas/demo"},
    {".", std::nullopt, "user://capturas"},
    {"login.PNG", std::nullopt, "user://capturas/login.PNG"},
    {"login.png.txt", std::nullopt, "user://capturas/login.png.txt"},
    {".png", std::nullopt, "user://capturas/.png"},
    {"", std::nullopt, std::nullopt},
    {"/tmp/login.png", std::nullopt, std::nullopt},
    {"/", std::nullopt, std::nullopt},
    {"~/login.png", std::nullopt, std::nullopt},
    {"../login.png", std::nullopt, std::nullopt},
    {"a/../../login.png", std::nullopt, std::nullopt},
    {"a/..", std::nullopt, std::nullopt},
    {"user://login.png", std::nullopt, std::nullopt},
    {"res://login.png", std::nullopt, std::nullopt},
    {"a\\login.png", std::nullopt, std::nullopt},
    {"a\nb.png", std::nullopt, std::nullopt},
    {"a..b.png", "user://capturas/a..b.png", "user://capturas/a..b.png"},
};

TEST(CapturaTest, NamesStayInsideTheScreenshotsFolder) {
    for (const Caso& c : CASOS) {
        SCOPED_TRACE(c.dada);
        for (bool es_carpeta : {false, true}) {
            engine::LogCapture log;
            const std::optional<std::string> dada = es_carpeta ? carpeta(c.dada) : ruta(c.dada);
            const std::optional<std::string>& esperada = es_carpeta ? c.carpeta : c.ruta;
            EXPECT_EQ(dada, esperada) << (es_carpeta ? "folder" : "file");
            // One warning, naming what was given, exactly when refused.
            ASSERT_EQ(log.warnings().size(), esperada ? 0u : 1u);
            if (!esperada) {
                EXPECT_NE(log.warnings()[0].find(engine::escape_controls(c.dada)),
                          std::string::npos)
                    << log.warnings()[0];
            }
        }
    }
}

}  // namespace
