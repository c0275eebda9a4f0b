/*
 * Feeds tables of strings to two static GlContext functions and compares what comes back, opening
 * no window or context. One adapts a shader's version line to GLES, the other tells software
 * renderers from GPUs by name. The cases are independent, and a failure names its own.
 */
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
    // A swap needs the exact header at offset 0, followed by a line end or the end of the text;
    // whatever follows is kept as it was.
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

TEST(GlContext, SoftwareRasterisersAreToldFromGpus) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // LLVM in a name proves nothing: llvmpipe and the Radeon both carry it.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"SwiftShader Device (Subzero)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"Adreno (TM) 640", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlContext::is_software_renderer(c.renderer), c.software) << c.renderer;
}
