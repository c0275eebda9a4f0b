#include "engine/io/config_file.h"

#include <cmath>

#include "tests/engine/io/io_test_env.h"

using engine::Array;
using engine::ConfigFile;
using engine::Variant;

using ConfigFileTest = IoTest;

TEST_F(ConfigFileTest, TypedValuesRoundTripWithTheirKinds) {
    // Each row pairs a value with the exact line it must produce, so the written form is fixed and
    // not merely readable again.
    struct Case {
        const char* key;
        Variant value;
        const char* line;  // how it is written
    };
    // The written form has to tell the kinds apart: a whole float keeps its ".0" so that it does
    // not come back as an integer, and text is quoted, so "true" could not be mistaken for a flag.
    const Case cases[] = {
        {"size", Variant(7), "size=7"},
        {"offset", Variant(-3), "offset=-3"},
        {"music", Variant(0.55), "music=0.55"},
        {"scale", Variant(1.0), "scale=1.0"},
        {"huge", Variant(1e300), "huge=1e+300"},
        {"fps", Variant(false), "fps=false"},
        {"portals", Variant(true), "portals=true"},
        {"name", Variant("Ana \"la\" Roja\\\n\tfin "), R"(name="Ana \"la\" Roja\\\n\tfin ")"},
        {"accents", Variant("Clérigo ñ €"), "accents=\"Clérigo ñ €\""},
        {"empty", Variant(""), "empty=\"\""},
        {"list", Variant(Array{1, 2.5, "x"}), R"(list=[1,2.5,"x"])"},
    };
    ConfigFile cfg;
    for (const Case& c : cases) cfg.set_value("s", c.key, c.value);
    // The lines are then looked up with their newline, so a value followed by extra characters
    // does not match.
    std::string text = cfg.to_text();
    for (const Case& c : cases)
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << c.line;

    ConfigFile back;
    EXPECT_TRUE(back.parse(text));
    for (const Case& c : cases) {
        Variant v = back.get_value("s", c.key);
        // The kind is checked on its own, so a number that comes back equal but as another type is
        // reported as such.
        EXPECT_EQ(v.type(), c.value.type()) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(ConfigFileTest, ReadsLiteralsWrittenByHand) {
    // One text with what editors and people bring in: a byte order mark, both kinds of line
    // ending, both comment signs, spaces around a key and its value, and escapes.
    ConfigFile cfg;
    EXPECT_TRUE(
        cfg.parse("\xEF\xBB\xBF; written by hand\r\n"
                  "[interfaz]\r\n"
                  "  tamano = 2  \r\n"
                  "idioma=\"en\"\n"
                  "# another comment\n"
                  "[sonido]\n"
                  "efectos=1e-3\n"
                  "musica=3.0\n"
                  "nota=\"\\u00e9\\ud83d\\ude00\"\n"));
    EXPECT_EQ(cfg.get_value("interfaz", "tamano"), Variant(2));
    EXPECT_EQ(cfg.get_value("interfaz", "idioma"), Variant("en"));
    EXPECT_EQ(cfg.get_value("sonido", "efectos"), Variant(0.001));
    // Written with a decimal point, so it stays a float although its value is whole.
    EXPECT_TRUE(cfg.get_value("sonido", "musica").is_float());
    // The last two escapes are a surrogate pair, two halves of one character. They must be joined
    // into a single four-byte UTF-8 sequence and not written as two separate characters.
    EXPECT_EQ(cfg.get_value("sonido", "nota"), Variant("é\xF0\x9F\x98\x80"));
    // The default is returned both when the key is absent from a known section and, on the next
    // line, when the section itself does not exist.
    EXPECT_EQ(cfg.get_value("sonido", "missing", 0.8), Variant(0.8));
    EXPECT_EQ(cfg.get_value("combate", "mejoras", false), Variant(false));
}

TEST_F(ConfigFileTest, KeepsSectionAndKeyOrder) {
    ConfigFile cfg;
    cfg.set_value("sonido", "musica", 0.5);
    cfg.set_value("interfaz", "tamano", 1);
    cfg.set_value("interfaz", "fps", true);
    cfg.set_value("combate", "mejoras", false);
    // Returns to a section begun earlier. The key joins it there and no second [sonido] is
    // written.
    cfg.set_value("sonido", "efectos", 0.8);
    cfg.set_value("interfaz", "tamano", 2);  // replaced in place
    const char* expected =
        "[sonido]\nmusica=0.5\nefectos=0.8\n\n"
        "[interfaz]\ntamano=2\nfps=true\n\n"
        "[combate]\nmejoras=false\n";
    // The order is that of first appearance for sections and for keys, with one blank line between
    // sections and none at the end.
    EXPECT_EQ(cfg.to_text(), expected);

    ConfigFile back;
    // Reading must keep the order too, so writing again gives the same text.
    back.parse(expected);
    EXPECT_EQ(back.get_sections(), (std::vector<std::string>{"sonido", "interfaz", "combate"}));
    EXPECT_EQ(back.get_section_keys("interfaz"), (std::vector<std::string>{"tamano", "fps"}));
    EXPECT_EQ(back.to_text(), expected);
}

TEST_F(ConfigFileTest, SkipsBadLinesAndNamesThem) {
    const char* text =
        "[ok]\n"
        "a=1\n"
        "garbage\n"           // 3
        "=5\n"                // 4
        "k=\n"                // 5
        "k=abc\n"             // 6
        "k=1.2.3\n"           // 7
        "k=\"unterminated\n"  // 8
        "k=null\n"            // 9
        "k=1 2\n"             // 10
        "[unclosed\n"         // 11
        "[]\n"                // 12
        "b=2.5\n";
    ConfigFile cfg;
    // False means that some line was refused. The good ones are kept all the same.
    EXPECT_FALSE(cfg.parse(text));
    EXPECT_EQ(cfg.get_section_keys("ok"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(cfg.get_value("ok", "b"), Variant(2.5));
    auto warnings = log.warnings();
    // Stops before the loop, which reads ten entries by index.
    ASSERT_EQ(warnings.size(), 10u);
    // The first bad line is number 3, so warning i must name line i + 3. "text" stands where a
    // file would give its path.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(warnings[size_t(i)].find("text:" + std::to_string(i + 3) + ":"),
                  std::string::npos)
            << warnings[size_t(i)];
}

TEST_F(ConfigFileTest, SavesAndLoadsFiles) {
    ConfigFile cfg;
    EXPECT_FALSE(cfg.load("user://ajustes.cfg"));  // first run: nothing yet, nothing logged
    EXPECT_TRUE(log.warnings().empty());

    cfg.set_value("interfaz", "tamano", 1);
    cfg.set_value("sonido", "musica", 0.55);
    // The load further down depends on this file, so a failed save ends the test.
    ASSERT_TRUE(cfg.save("user://ajustes.cfg"));
    EXPECT_EQ(slurp(user_dir() / "ajustes.cfg"), "[interfaz]\ntamano=1\n\n[sonido]\nmusica=0.55\n");

    // Changes the file without going through cfg, so what is loaded next can only come from the
    // disk.
    put(user_dir() / "ajustes.cfg", "[sonido]\nmusica=0.3\n");
    // The copy starts with both sections, which lets the next check show that loading threw the
    // old ones away.
    ConfigFile back = cfg;
    EXPECT_TRUE(back.load("user://ajustes.cfg"));
    EXPECT_FALSE(back.has_section("interfaz"));  // load replaces, not merges
    EXPECT_EQ(back.get_value("sonido", "musica"), Variant(0.3));
    EXPECT_EQ(cfg.get_value("sonido", "musica"), Variant(0.55));  // the copy was independent
}

TEST_F(ConfigFileTest, EditingKeysAndRefusedValues) {
    ConfigFile cfg;
    cfg.set_value("a", "x", 1);
    cfg.set_value("a", "y", 2);
    cfg.erase_section_key("a", "x");
    EXPECT_FALSE(cfg.has_section_key("a", "x"));
    cfg.set_value("a", "y", Variant());  // nil erases; the empty section goes too
    EXPECT_FALSE(cfg.has_section("a"));

    // Four refusals, one warning each: a key with the separator in it, a section with brackets,
    // raw bytes, and not-a-number. None may leave an empty section behind, though "a" is a valid
    // name.
    cfg.set_value("a", "bad=key", 1);
    cfg.set_value("[a]", "k", 1);
    cfg.set_value("a", "bytes", Variant(engine::Bytes{1, 2}));
    cfg.set_value("a", "nan", Variant(std::nan("")));
    EXPECT_TRUE(cfg.get_sections().empty());
    EXPECT_EQ(log.warnings().size(), 4u);

    // Keys outside any section are written before the first header, so they read back there.
    cfg.set_value("s", "k", 1);
    // Set after "s" on purpose. Written in order of arrival it would land below the [s] header and
    // be read back as part of that section.
    cfg.set_value("", "top", "t");
    ConfigFile back;
    EXPECT_TRUE(back.parse(cfg.to_text()));
    EXPECT_EQ(back.get_value("", "top"), Variant("t"));
    EXPECT_EQ(back.get_value("s", "k"), Variant(1));
}
