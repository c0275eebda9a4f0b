/*
 * Checks how the client's texts are translated: single strings, templates with placeholders, and
 * whole records changed in place. The source language is Spanish, and a Spanish text is itself the
 * lookup key, so a text without an entry comes back unchanged. The fixture registers a few English
 * entries and starts the service in English; the last test then switches languages and looks at
 * the saved setting.
 */
#include "core/i18n.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "engine/io/config_file.h"

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using tolvane::I18n;

class I18nTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // Options and entries are in place before the service starts, so it comes up in English.
        // The entry for "3" is there to show that numbers are looked up by their text.
        options({"--idioma=en"});
        engine::TranslationServer::add_translation("en", "Espada", "Sword");
        engine::TranslationServer::add_translation("en", "Lobo", "Wolf");
        engine::TranslationServer::add_translation("en", "3", "three");
        engine::TranslationServer::add_translation("en", "{quien} mató a {victima}",
                                                   "{quien} killed {victima}");
        engine::TranslationServer::add_translation("en", "Común", "Common");
        engine::TranslationServer::add_translation("en", "Fuerza", "Strength");
        engine::TranslationServer::add_translation("en", "Bosque", "Forest");
        i18n = start_i18n();
    }
    I18n* i18n = nullptr;
};

TEST_F(I18nTest, LooksUpExactSourceTexts) {
    EXPECT_EQ(i18n->t("Espada"), "Sword");
    EXPECT_EQ(i18n->t("Espada "), "Espada ") << "exact keys only";
    EXPECT_EQ(i18n->t("Sin traducción"), "Sin traducción");
    EXPECT_EQ(i18n->t(3), "three") << "a number becomes its text first";
    EXPECT_EQ(i18n->t(2.5), "2.5");
    // The packaged catalog is loaded for "en".
    EXPECT_EQ(i18n->t("Guerrero"), "Warrior");
    // Back in the source language the key is already the text to show.
    engine::TranslationServer::set_locale("es");
    EXPECT_EQ(i18n->t("Espada"), "Espada");
}

TEST_F(I18nTest, TemplatesTranslateValuesAndKeepUnknownPlaceholders) {
    // The template is looked up first, with its placeholders still in it, and then each value:
    // "Lobo" becomes "Wolf", while "Ana" has no entry and stays.
    Dictionary args{{"quien", "Lobo"}, {"victima", "Ana"}};
    EXPECT_EQ(i18n->plantilla("{quien} mató a {victima}", args), "Wolf killed Ana");
    EXPECT_EQ(i18n->plantilla("{quien} y {nadie}", Dictionary{{"quien", 3}}), "three y {nadie}");
}

TEST_F(I18nTest, RecordsInPlace) {
    // The sheet sits two lists deep in the record, yet it is the same map, so a change made
    // through the record is visible here.
    Dictionary hoja{{"nombre", "Espada"}, {"clave", "Espada"}, {"lista", Array{"Lobo"}}};
    Dictionary registro{{"grupos", Array{Array{hoja}}}, {"texto", "Lobo"}};
    i18n->campos(registro);
    EXPECT_EQ(hoja.get("nombre", ""), Variant("Sword")) << "at any depth, in the shared map";
    EXPECT_EQ(hoja.get("clave", ""), Variant("Espada")) << "other keys untouched";
    EXPECT_EQ(hoja.get("lista", Array()).to_array()[0], Variant("Lobo"))
        << "texts in lists untouched";
    EXPECT_EQ(registro.get("texto", ""), Variant("Wolf"));

    Dictionary propio{{"nombre", "Espada"}, {"titulo", "Lobo"}};
    // A list of keys replaces the default ones instead of adding to them, which is why "nombre"
    // stays in Spanish.
    i18n->campos(propio, {"titulo"});
    EXPECT_EQ(propio.get("nombre", ""), Variant("Espada"));
    EXPECT_EQ(propio.get("titulo", ""), Variant("Wolf"));
}

TEST_F(I18nTest, ZoneRecord) {
    // The name is the second item of a rarity. The one-item entry checks that a short list is
    // neither read past its end nor made longer.
    Array rarezas{Array{0, "Común", "#ffffff"}, Array{"solo"}};
    Dictionary catalogo{{"bases", Dictionary{{"espada", Dictionary{{"nombre", "Espada"}}}}},
                        {"rarities", rarezas},
                        {"attrs", Dictionary{{"fue", "Fuerza"}, {"num", 3}}}};
    Dictionary zona{{"catalog", catalogo},
                    {"skills", Dictionary{{"golpe", Dictionary{{"nombre", "Lobo"}}}}}};
    i18n->zona(zona);
    EXPECT_EQ(zona.get("name", Variant()), Variant(""))
        << "a record without a name gets an empty one";
    EXPECT_EQ(rarezas[0].to_array()[1], Variant("Common"));
    EXPECT_EQ(rarezas[1].to_array().size(), 1u);
    Dictionary attrs = catalogo.get("attrs", Dictionary()).to_dictionary();
    EXPECT_EQ(attrs.get("fue", ""), Variant("Strength"));
    EXPECT_EQ(attrs.get("num", ""), Variant("three"))
        << "a number becomes the translation of its text";
    EXPECT_EQ(catalogo.get("bases", {})
                  .to_dictionary()
                  .get("espada", {})
                  .to_dictionary()
                  .get("nombre", ""),
              Variant("Sword"));

    zona["name"] = "Bosque";
    i18n->zona(zona);
    // The second pass looks up "Forest", finds no entry and keeps it. This holds as long as no
    // translated text is also a key with a different translation.
    i18n->zona(zona);
    EXPECT_EQ(zona.get("name", ""), Variant("Forest"))
        << "twice leaves translated texts as they are";
}

TEST_F(I18nTest, SwitchSavesTheSettingFirst) {
    // The run was started with --idioma=en, but a language chosen during play takes over at once
    // and is the one written to the file.
    i18n->cambiar("es");
    engine::ConfigFile saved;
    ASSERT_TRUE(saved.load("user://ajustes.cfg"));
    EXPECT_EQ(saved.get_value("interfaz", "idioma"), Variant("es"));
    EXPECT_EQ(i18n->t("Espada"), "Espada");
    i18n->cambiar("en");
    EXPECT_EQ(i18n->t("Espada"), "Sword");
}
