#pragma once

#include <string>
#include <vector>

#include <morv/Gpu.h>

// Shader file texts with the stage and the compiler source they must give.
struct DirectiveCase
{
    // Names the case in failure messages.
    const char *what;
    std::string file;
    // None when the file has no directive with a known stage name.
    morv::gpu::EShaderType stage;
    std::string source;
};

// Built once on first use as a function-local static, so every caller shares one table and the
// reference stays valid for the rest of the program.
inline const std::vector<DirectiveCase> &DirectiveCases()
{
    using morv::gpu::EShaderType;
    static const std::vector<DirectiveCase> cases = {
        {"directive first", "#pragma stage pixel\nvoid main() {}\n", EShaderType::Pixel, "\nvoid main() {}\n"},
        {"CR LF line ends", "#pragma stage pixel\r\nvoid main() {}\r\n", EShaderType::Pixel, "\nvoid main() {}\n"},
        {"CR anywhere", "#pragma st\rage hull\r\nx\ry\n", EShaderType::Hull, "\nxy\n"},
        {"directive in the middle", "a\n#pragma stage compute\nb\n", EShaderType::Compute, "a\n\nb\n"},
        {"vertex", "#pragma stage vertex", EShaderType::Vertex, "\n"},
        {"domain", "#pragma stage domain", EShaderType::Domain, "\n"},
        {"geometry", "#pragma stage geometry", EShaderType::Geometry, "\n"},
        {"last known name wins", "#pragma stage vertex\nx\n#pragma stage pixel\n", EShaderType::Pixel, "\nx\n\n"},
        {"unknown name leaves the stage and is blanked", "#pragma stage pixel\n#pragma stage fragment\ny\n",
         EShaderType::Pixel, "\n\ny\n"},
        {"unknown name alone", "#pragma stage fragment\nvoid main() {}\n", EShaderType::None, "\nvoid main() {}\n"},
        {"underscore name is a directive", "#pragma stage tess_eval\n", EShaderType::None, "\n"},
        {"leading blank", " #pragma stage vertex\n", EShaderType::None, " #pragma stage vertex\n"},
        {"trailing blank", "#pragma stage vertex \n", EShaderType::None, "#pragma stage vertex \n"},
        {"two blanks", "#pragma  stage vertex\n", EShaderType::None, "#pragma  stage vertex\n"},
        {"tab", "#pragma\tstage vertex\n", EShaderType::None, "#pragma\tstage vertex\n"},
        {"capitalised name", "#pragma stage Vertex\n", EShaderType::None, "#pragma stage Vertex\n"},
        {"capitalised pragma", "#PRAGMA stage vertex\n", EShaderType::None, "#PRAGMA stage vertex\n"},
        {"comment after the name", "#pragma stage vertex // vs\n", EShaderType::None, "#pragma stage vertex // vs\n"},
        {"digit in the name", "#pragma stage vertex2\n", EShaderType::None, "#pragma stage vertex2\n"},
        {"no name", "#pragma stage \n", EShaderType::None, "#pragma stage \n"},
        {"prefix of a directive", "#pragma stage\n", EShaderType::None, "#pragma stage\n"},
        {"empty file", "", EShaderType::None, ""},
        {"CRs only", "\r\r", EShaderType::None, ""},
        {"one empty line", "\n", EShaderType::None, "\n"},
        {"no final line feed", "void main() {}", EShaderType::None, "void main() {}\n"},
        {"empty lines kept", "a\n\n\nb", EShaderType::None, "a\n\n\nb\n"},
    };
    return cases;
}
