// Editing a one-line field by keys and text events, the clipboard, limits and secret mode.

#include <gtest/gtest.h>

#include "engine/gui/font.h"
#include "engine/gui/line_edit.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

class LineEditTest : public gui_test::GuiFixture {
protected:
    // The field takes the focus here, so type() and key() act on it in a test without a click
    // first. Each text_changed emission adds one to changes, whatever text it carries.
    LineEditTest() {
        field = add<LineEdit>();
        field->set_size({300, 30});
        field->grab_focus();
        field->text_changed.connect(field, [this](const std::string&) { ++changes; });
    }
    LineEdit* field;
    int changes = 0;
};

TEST_F(LineEditTest, KeysMoveTheCaretAndEditAroundIt) {
    // One row is one input and the state expected right after it. When typed is set it is sent as
    // text and key is ignored; otherwise key is pressed with the given modifiers.
    struct Step {
        const char* typed;  // text event, or nullptr
        Key key;
        bool shift, ctrl;
        const char* text;
        int caret;
    } steps[] = {
        {"hola mundo", Key::NONE, false, false, "hola mundo", 10},
        {nullptr, Key::LEFT, false, true, "hola mundo", 5},  // word left
        {nullptr, Key::BACKSPACE, false, false, "holamundo", 4},
        {"ñ", Key::NONE, false, false, "holañmundo", 5},  // multi-byte character
        {nullptr, Key::HOME, false, false, "holañmundo", 0},
        {nullptr, Key::DELETE, false, false, "olañmundo", 0},
        {nullptr, Key::END, true, false, "olañmundo", 9},  // select to the end
        {"X", Key::NONE, false, false, "X", 1},            // typing replaces the selection
        {nullptr, Key::BACKSPACE, false, false, "", 0},
        {nullptr, Key::BACKSPACE, false, false, "", 0},  // nothing left to erase
    };
    // The rows share one field, so each starts from the text and caret the row before left. Moving
    // or inserting a row changes what the later ones must expect.
    for (const auto& s : steps) {
        if (s.typed)
            type(s.typed);
        else
            key(s.key, s.shift, s.ctrl);
        EXPECT_EQ(field->get_text(), s.text) << (s.typed ? s.typed : key_name(s.key));
        // The caret counts characters, not bytes: "ñ" takes two bytes in UTF-8 but moves the caret
        // from 4 to 5.
        EXPECT_EQ(field->get_caret_column(), s.caret) << (s.typed ? s.typed : key_name(s.key));
    }
    // Only real edits count: the first text, the erased space, "ñ", the deleted "h", "X" and the
    // backspace that empties the field make 6. Caret moves, selecting and the last backspace on
    // empty text add nothing.
    EXPECT_EQ(changes, 6);
}

TEST_F(LineEditTest, ClipboardCopiesCutsAndPastesOneLine) {
    type("abc def");
    key(Key::A, false, true);
    key(Key::C, false, true);
    EXPECT_EQ(gui.get_clipboard(), "abc def");
    // Select-all leaves the caret at the end, so Shift+Left takes "f" out of the selection and the
    // cut below removes "abc de".
    key(Key::LEFT, true);  // shrink the selection by one from the end
    key(Key::X, false, true);
    EXPECT_EQ(gui.get_clipboard(), "abc de");
    EXPECT_EQ(field->get_text(), "f");
    // After the cut the caret stands before "f", so the paste lands in front of it. The line break
    // is dropped and not turned into a space, which gives "unodos" + "f".
    gui.set_clipboard("uno\ndos");
    key(Key::V, false, true);
    EXPECT_EQ(field->get_text(), "unodosf");
}

TEST_F(LineEditTest, MaxLengthCutsAndTellsWhatWasRejected) {
    field->set_max_length(5);
    std::string rejected;
    field->text_change_rejected.connect(field, [&](const std::string& r) { rejected = r; });
    // Seven characters meet a limit of 5: the first five stay, and the signal carries just the
    // part cut off, "fg".
    type("abcdefg");
    EXPECT_EQ(field->get_text(), "abcde");
    EXPECT_EQ(rejected, "fg");
    // The limit also holds for text set from code: ten digits become the first five.
    field->set_text("0123456789");
    EXPECT_EQ(field->get_text(), "01234");
}

TEST_F(LineEditTest, SecretFieldShowsDotsAndNeverCopies) {
    field->set_secret(true);
    type("clave");
    // One dot stands for each character, while get_text() still gives the real text.
    EXPECT_EQ(field->get_display_text(), "•••••");
    // A known value goes in the clipboard first, so finding it unchanged shows that neither copy
    // nor cut wrote to it. The cut must also leave the text in the field, though all of it is
    // selected.
    gui.set_clipboard("antes");
    key(Key::A, false, true);
    key(Key::C, false, true);
    key(Key::X, false, true);
    EXPECT_EQ(gui.get_clipboard(), "antes");
    EXPECT_EQ(field->get_text(), "clave");
}

TEST_F(LineEditTest, EnterSubmitsAndTypingNeverReachesTheScene) {
    std::vector<std::string> submitted;
    field->text_submitted.connect(field, [&](const std::string& t) { submitted.push_back(t); });
    type("hola");
    // key() returns whether the press was taken, so Enter must be consumed as well as emit
    // text_submitted with the current text.
    EXPECT_TRUE(key(Key::ENTER));
    EXPECT_EQ(submitted, std::vector<std::string>{"hola"});
    // This event is built by hand and not sent with key() so that its handled flag can be read
    // after delivery. It carries both a physical key and a character, as a letter key does when
    // pressed while typing.
    InputEventKey w;
    w.physical_key = Key::W;
    w.unicode = 'w';
    w.pressed = true;
    tree.deliver_input(w);
    EXPECT_TRUE(w.handled);
    field->release_focus();
    InputEventKey again = w;
    // The copy still has handled set from the first delivery. It must be cleared, or the last
    // check could not tell whether anything took the event once the focus was gone.
    again.handled = false;
    tree.deliver_input(again);
    EXPECT_FALSE(again.handled);
}

TEST_F(LineEditTest, InvalidUtf8AndPlaceholderAreShownNotTrusted) {
    field->set_placeholder("Escribe");
    // 0xFF can't begin a UTF-8 sequence, and 0xC3 lacks its second byte because "b" follows, so
    // each becomes one U+FFFD (EF BF BD). The literal is split because "\xc3b" would be read as a
    // single longer hex escape.
    field->set_text(std::string("a\xff\xc3") + "b");
    EXPECT_EQ(field->get_text(),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    field->clear();
    // Draw records are read after an update, so they reflect the emptied field, where the
    // placeholder is drawn in place of the text.
    gui.update();
    bool placeholder = false;
    for (auto& r : field->get_draw_records())
        placeholder |= r.kind == DrawRecord::TEXT && r.text == "Escribe";
    EXPECT_TRUE(placeholder);
}

TEST_F(LineEditTest, ClickPlacesTheCaretByCharacter) {
    type("iiiiiiii");
    gui.update();
    // A click 2 pixels from the left edge gives column 0, and one at 290 of the 300 pixels gives
    // the end of the text, column 8.
    click(field->get_global_position() + Vector2(2, 15));
    EXPECT_EQ(field->get_caret_column(), 0);
    click(field->get_global_position() + Vector2(290, 15));
    EXPECT_EQ(field->get_caret_column(), 8);
}

TEST_F(LineEditTest, ClickFindsTheCharacterWhereverTheTextIsAligned) {
    type("abcd");
    for (auto align :
         {HORIZONTAL_ALIGNMENT_LEFT, HORIZONTAL_ALIGNMENT_CENTER, HORIZONTAL_ALIGNMENT_RIGHT}) {
        field->set_alignment(align);
        gui.update();
        // Where the drawing put the text, and each character's middle.
        float x0 = -1;
        // The start of the text is taken from what was drawn, so the test needs no alignment
        // arithmetic of its own. It is relative to the field, hence the global position added to
        // each click. If no text was drawn x0 stays at -1 and the assertion stops the test.
        for (auto& r : field->get_draw_records())
            if (r.kind == DrawRecord::TEXT) x0 = r.position.x;
        ASSERT_GE(x0, 0);
        auto font = field->get_theme_font("font");
        float pen = x0;
        for (int col = 0; col < 4; ++col) {
            // The size 16 has to agree with the size the field draws at, or pen drifts away from
            // the drawn characters.
            const float adv = font->get_advance(U"abcd"[col], 16);
            // Each character is clicked at a quarter and at three quarters of its advance. The
            // nearer side wins: with an advance of 8, a click 2 pixels in puts the caret before
            // the character and one 6 pixels in puts it after.
            click(field->get_global_position() + Vector2(pen + adv * 0.25f, 15));
            EXPECT_EQ(field->get_caret_column(), col) << int(align);
            click(field->get_global_position() + Vector2(pen + adv * 0.75f, 15));
            EXPECT_EQ(field->get_caret_column(), col + 1) << int(align);
            pen += adv;
        }
    }
}

}  // namespace
