#include "engine/io/translation.h"

#include "tests/engine/io/io_test_env.h"

using engine::TranslationServer;

class TranslationTest : public IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        TranslationServer::clear();
        TranslationServer::set_locale("");
    }
    void TearDown() override {
        TranslationServer::clear();
        TranslationServer::set_locale("");
        IoTest::TearDown();
    }
};

TEST_F(TranslationTest, LooksUpExactSourceTexts) {
    put(res_dir() / "translations" / "en.json",
        R"({"Clérigo": "Cleric",
            "Nivel %d": "Level %d",
            "Hola ": "Hello (spaced) ",
            "Hola": "Hello",
            "Dos\nlíneas": "Two\nlines",
            "¿Salir?": "Quit?",
            "Sin traducir": ""})");
    ASSERT_TRUE(TranslationServer::load_catalog("en", "res://translations/en.json"));
    TranslationServer::set_locale("en");
    EXPECT_EQ(TranslationServer::get_locale(), "en");
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"Clérigo", "Cleric"},
        {"Clerigo", "Clerigo"},  // no accent, no match
        {"Nivel %d", "Level %d"},
        {"Hola ", "Hello (spaced) "},
        {"Hola", "Hello"},
        {"hola", "hola"},
        {"Dos\nlíneas", "Two\nlines"},
        {"¿Salir?", "Quit?"},
        {"Sin traducir", "Sin traducir"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslationServer::translate(c.source), c.expected) << c.source;
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(TranslationTest, LocaleSwitchAndFallbacks) {
    TranslationServer::add_translation("en", "Cuenta", "Account");
    TranslationServer::add_translation("fr", "Cuenta", "Compte");
    EXPECT_EQ(TranslationServer::translate("Cuenta"), "Cuenta");  // no locale yet
    TranslationServer::set_locale("en");
    EXPECT_EQ(TranslationServer::translate("Cuenta"), "Account");
    TranslationServer::set_locale("fr");
    EXPECT_EQ(TranslationServer::translate("Cuenta"), "Compte");
    TranslationServer::set_locale("es");  // the source language needs no catalog
    EXPECT_EQ(TranslationServer::translate("Cuenta"), "Cuenta");
    TranslationServer::set_locale("en_US");
    EXPECT_EQ(TranslationServer::translate("Cuenta"), "Account");
    TranslationServer::add_translation("en_US", "Cuenta", "Account (US)");
    EXPECT_EQ(TranslationServer::translate("Cuenta"), "Account (US)");
    EXPECT_EQ(TranslationServer::get_loaded_locales(),
              (std::vector<std::string>{"en", "en_US", "fr"}));
}

TEST_F(TranslationTest, BadCatalogsWarnAndAddNothing) {
    struct Case {
        const char* file;  // nullptr: no file at all
        const char* text;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"broken.json", "{\"Cuenta\": \"Account\""},
        {"list.json", "[\"Cuenta\", \"Account\"]"},
        {"empty.json", ""},
    };
    TranslationServer::set_locale("en");
    for (const Case& c : cases) {
        log.clear();
        std::string path = "res://" + std::string(c.file ? c.file : "missing.json");
        if (c.file) put(res_dir() / c.file, c.text);
        EXPECT_FALSE(TranslationServer::load_catalog("en", path)) << path;
        EXPECT_EQ(log.warnings().size(), 1u) << path;
        EXPECT_EQ(TranslationServer::translate("Cuenta"), "Cuenta") << path;
    }
    EXPECT_TRUE(TranslationServer::get_loaded_locales().empty());

    // Entries that are not texts are skipped; the rest of the catalog is used.
    log.clear();
    EXPECT_TRUE(TranslationServer::load_catalog_text("en", R"({"Cuenta": 5, "Nivel": "Level"})"));
    EXPECT_EQ(TranslationServer::translate("Cuenta"), "Cuenta");
    EXPECT_EQ(TranslationServer::translate("Nivel"), "Level");
    EXPECT_EQ(log.warnings().size(), 1u);
}
