// Any bytes as a sub-program file that a project expands twice: generation ends within libFuzzer's
// -timeout, and either refuses with a message or gives a C text within its limit.
#include "codegen/generation.h"
#include "fuzz_support.h"
#include "ini_access.h"
#include "project_file.h"

#include <cstdint>
#include <string>

namespace {

void put(IniText store, const std::string &section, const char *item, const std::string &value)
{
    Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item, value.c_str());
}

// A project of four blocks, two of them naming the sub-program file; generation only reads it, so
// it is made once rather than for every input.
IniText project_naming_sub_program()
{
    IniText project = Ini_New(1);
    const char *types[] = {"1", "35", "5", "35"};
    for (int i = 0; i < 4; ++i) {
        const std::string section = std::to_string(zelkor_block_section(i));
        put(project, section, "zelkor_control_NO", types[i]);
        put(project, section, "zelkor_parameter_1", std::string(types[i]) == "35" ? "sub.vlx" : "x=1;");
    }
    put(project, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", "4");
    return project;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const IniText project = project_naming_sub_program();
    static const IniText settings = Ini_New(1);
    const std::string path = fuzz::scratch_file("sub.vlx", data, size);
    const std::string folder = path.substr(0, path.rfind('/'));
    const codegen::Generation g = codegen::generate_c({project, settings, folder});
    if (g.ok)
        fuzz::check(g.c_text.size() <= codegen::area_limit, "C text beyond its limit");
    else
        fuzz::check(!g.messages.empty(), "a refusal without a message");
    return 0;
}
