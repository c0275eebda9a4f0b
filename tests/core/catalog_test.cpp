// Every Spanish text the client shows must have its English entry, with the same placeholders:
// the texts of its code and those the development server sends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/estilo.h"
#include "core/game_config.h"
#include "engine/io/json.h"
#include "tests/support/test_env.h"

namespace {

// A file that can't be opened raises no error here; it just yields empty text. The test therefore
// checks the dictionary for emptiness before using it.
engine::Dictionary catalogo_en() {
    std::ifstream in(test_support::source_dir() / "assets" / "traducciones" / "en.json");
    std::stringstream s;
    s << in.rdbuf();
    return engine::JSON::parse(s.str()).to_dictionary();
}

// Returns the printf conversions and {name} markers in order of appearance, so "%d de {total}"
// gives "%d" then "{total}". The test compares these lists whole: a translation that reorders its
// markers, or writes "%5d" for "%d", doesn't match.
std::vector<std::string> marcadores(const std::string& s) {
    static const std::regex re(R"(%[-+ 0#]*[0-9]*(\.[0-9]+)?[sdifxXc]|\{[a-z_]+\})");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

std::string leer(const std::filesystem::path& ruta) {
    std::ifstream in(ruta);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A C++ literal's text, with the escapes the client's texts use resolved.
std::string sin_escapes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        // Stepping past the escaped character keeps it from being read again: an escaped backslash
        // followed by n becomes a backslash and an n, not a newline. Characters other than n and t
        // stand for themselves, which covers quotes.
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

template <typename F>
void por_cada_fuente(F&& f) {
    for (const char* dir : {"core", "world", "screens", "app"}) {
        auto base = test_support::source_dir() / dir;
        // recursive_directory_iterator throws on a path that doesn't exist.
        if (!std::filesystem::exists(base)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(base))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h") f(leer(e.path()));
    }
}

// Literal texts handed to t(...) in the client's sources.
std::set<std::string> textos_del_codigo() {
    std::set<std::string> out;
    // Matches only a call whose sole argument is one literal; a name or several adjacent literals
    // are passed over. The word boundary keeps put("x") from counting as t("x"). The backslash
    // before the closing quote is for C++: a bare quote right after the parenthesis would end the
    // raw string.
    static const std::regex call(R"(\bt\(\s*"((?:[^"\\]|\\.)*)\"\s*\))");
    por_cada_fuente([&](const std::string& src) {
        for (auto it = std::sregex_iterator(src.begin(), src.end(), call);
             it != std::sregex_iterator(); ++it)
            out.insert(sin_escapes((*it)[1].str()));
    });
    return out;
}

// Texts kept in named constants (TXT_...), a literal possibly split over several lines.
std::set<std::string> textos_con_nombre() {
    std::set<std::string> out;
    static const std::regex constante(R"(\bTXT_[A-Z0-9_]*\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+))");
    static const std::regex trozo(R"("((?:[^"\\]|\\.)*)\")");
    por_cada_fuente([&](const std::string& src) {
        for (auto it = std::sregex_iterator(src.begin(), src.end(), constante);
             it != std::sregex_iterator(); ++it) {
            const std::string literal = (*it)[1].str();
            // Adjacent pieces are joined as the compiler would join them, so "Hola " "mundo" is
            // looked up as "Hola mundo".
            std::string texto;
            for (auto t = std::sregex_iterator(literal.begin(), literal.end(), trozo);
                 t != std::sregex_iterator(); ++t)
                texto += (*t)[1].str();
            out.insert(sin_escapes(texto));
        }
    });
    return out;
}

// Texts the development server sends and the client translates: names and texts of skills,
// effects, items, sets, portals and zones, rarities and attribute names.
std::set<std::string> textos_del_servidor() {
    std::set<std::string> out;
    static const std::regex campo(R"(\b(?:nombre|texto|name|text)\s*:\s*'([^']*)')");
    // Takes the second string of a row like ['x', 'Legendario', '#...']; the third one starting
    // with # sets these rows apart from other arrays of strings.
    static const std::regex rareza(R"(\[\s*'[a-z_]+'\s*,\s*'([^']*)'\s*,\s*'#)");
    static const std::regex atributos(R"(\battrs\s*:\s*\{([^}]*)\})");
    // Matches any key with a quoted value, so it is run only on the inside of an attrs block,
    // never on a whole source.
    static const std::regex atributo(R"([a-z_]+\s*:\s*'([^']*)')");
    auto todos = [&out](const std::string& src, const std::regex& re) {
        for (auto it = std::sregex_iterator(src.begin(), src.end(), re);
             it != std::sregex_iterator(); ++it)
            out.insert((*it)[1].str());
    };
    const auto lib = test_support::source_dir() / "tools" / "devserver" / "lib";
    // Looks only at the files directly in lib, and throws if that folder is missing.
    for (const auto& e : std::filesystem::directory_iterator(lib)) {
        if (e.path().extension() != ".js") continue;
        const std::string src = leer(e.path());
        todos(src, campo);
        todos(src, rareza);
        for (auto it = std::sregex_iterator(src.begin(), src.end(), atributos);
             it != std::sregex_iterator(); ++it)
            todos((*it)[1].str(), atributo);
    }
    return out;
}

}  // namespace

TEST(Catalog, CoversTheClientsTextsWithTheirPlaceholders) {
    engine::Dictionary en = catalogo_en();
    ASSERT_FALSE(en.empty());
    std::set<std::string> textos = textos_del_codigo();
    const std::set<std::string> con_nombre = textos_con_nombre();
    const std::set<std::string> del_servidor = textos_del_servidor();
    // A scan that finds nothing would pass whatever the catalog holds.
    ASSERT_TRUE(con_nombre.count("Reintentar") && con_nombre.count("Contraseña"));
    ASSERT_TRUE(del_servidor.count("Espadazo") && del_servidor.count("Legendario") &&
                del_servidor.count("Robo de vida"));
    textos.insert(con_nombre.begin(), con_nombre.end());
    textos.insert(del_servidor.begin(), del_servidor.end());
    // These texts come from tables, not literals passed to t(...), so the scans can't be relied on
    // to find them. The map keys aren't collected.
    for (const auto& [clave, nombre] : tolvane::GameConfig::NOMBRE_CLASE) textos.insert(nombre);
    for (const auto& [clave, texto] : tolvane::GameConfig::DESCRIPCION_CLASE) textos.insert(texto);
    for (const auto& [clave, rol] : tolvane::Estilo::ROL_CLASE) textos.insert(rol);
    // Gaps are gathered so that one run reports them all.
    std::vector<std::string> faltan;
    for (const std::string& es : textos) {
        const engine::Variant* traduccion = en.find(es);
        if (!traduccion || !traduccion->is_string()) {
            faltan.push_back(es);
            // An entry that is absent or not a string has no text to compare markers with.
            continue;
        }
        EXPECT_EQ(marcadores(es), marcadores(*traduccion->as_string())) << es;
    }
    std::string lista;
    for (const auto& f : faltan) lista += "\n  " + f;
    EXPECT_TRUE(faltan.empty()) << "no English for:" << lista;
}
