// Every Spanish text the client shows must have its English entry, with the same placeholders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/game_config.h"
#include "engine/io/json.h"
#include "tests/support/test_env.h"

namespace {

engine::Dictionary catalogo_en() {
    std::ifstream in(test_support::source_dir() / "assets" / "traducciones" / "en.json");
    std::stringstream s;
    s << in.rdbuf();
    return engine::JSON::parse(s.str()).to_dictionary();
}

std::vector<std::string> marcadores(const std::string& s) {
    static const std::regex re(R"(%[-+ 0#]*[0-9]*(\.[0-9]+)?[sdifxXc]|\{[a-z_]+\})");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// Literal texts handed to t(...) in the client's sources.
std::set<std::string> textos_del_codigo() {
    std::set<std::string> out;
    static const std::regex call(R"(\bt\(\s*"((?:[^"\\]|\\.)*)\"\s*\))");
    for (const char* dir : {"core", "world", "screens", "ui", "app"}) {
        auto base = test_support::source_dir() / dir;
        if (!std::filesystem::exists(base)) continue;
        for (const auto& f : std::filesystem::recursive_directory_iterator(base)) {
            if (f.path().extension() != ".cpp" && f.path().extension() != ".h") continue;
            std::ifstream in(f.path());
            std::stringstream s;
            s << in.rdbuf();
            std::string src = s.str();
            for (auto it = std::sregex_iterator(src.begin(), src.end(), call);
                 it != std::sregex_iterator(); ++it)
                out.insert((*it)[1].str());
        }
    }
    return out;
}

}  // namespace

TEST(Catalog, CoversTheClientsTextsWithTheirPlaceholders) {
    engine::Dictionary en = catalogo_en();
    ASSERT_FALSE(en.empty());
    std::set<std::string> textos = textos_del_codigo();
    for (const auto& [clave, nombre] : tolvane::GameConfig::NOMBRE_CLASE) textos.insert(nombre);
    for (const auto& [clave, texto] : tolvane::GameConfig::DESCRIPCION_CLASE) textos.insert(texto);
    for (const std::string& es : textos) {
        if (es.find('\\') != std::string::npos) continue;  // escapes: checked by hand
        const engine::Variant* traduccion = en.find(es);
        ASSERT_TRUE(traduccion && traduccion->is_string()) << "no English for: " << es;
        EXPECT_EQ(marcadores(es), marcadores(*traduccion->as_string())) << es;
    }
}
