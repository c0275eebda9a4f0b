#include "engine/render/gl_context.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(GlContext, ShaderHeaderBecomesGlesOnlyWhenItIsOurs) {
    struct Case {
        const char* what;
        const char* source;
        bool gles;
        const char* expected;
    };
    const Case cases[] = {
        {"desktop keeps it", "#version 330 core\nvoid main(){}", false,
         "#version 330 core\nvoid main(){}"},
        {"gles swaps it", "#version 330 core\nvoid main(){}", true,
         "#version 300 es\nvoid main(){}"},
        {"windows line ends", "#version 330 core\r\nx", true, "#version 300 es\r\nx"},
        {"header alone", "#version 330 core", true, "#version 300 es"},
        {"another version", "#version 410 core\nx", true, "#version 410 core\nx"},
        {"not at the start", "// c\n#version 330 core\nx", true, "// c\n#version 330 core\nx"},
        {"a longer token", "#version 330 core_x\n", true, "#version 330 core_x\n"},
        {"empty", "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GlContext::shader_source(c.source, c.gles), c.expected);
    }
}

}  // namespace
