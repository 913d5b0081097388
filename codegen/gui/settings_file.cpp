#include "codegen/gui/settings_file.h"

#include "ini_access.h"
#include "runtime.h"
#include "shell/files/project_files.h"

namespace codegen_gui {

bool put_keil_items(std::initializer_list<KeilItem> items)
{
    bool stored = true;
    for (const KeilItem &k : items) stored = stored && Zelkor_key_fits_Ini(ini_shift_1, "keil", k.item, k.value.c_str());
    for (const KeilItem &k : items)
        stored = stored && put_settings_item("keil", k.item, k.value.c_str()) >= 0;
    if (!stored)
        MessageBoxA(nullptr, "您好！编译器设置中含有无法保存的控制字符，请删除后再试！",
                    "brivale-编译器设置保存提示信息！", MB_OK | MB_ICONWARNING);
    return stored;
}

bool write_settings_file()
{
    const int written = write_settings_store();
    if (written >= 0) return true;
    // The program directory may be read-only: the settings stay in memory, the user must know.
    MessageBoxA(nullptr,
                settings_write_failure_text(written,
                                            "您好！编译器设置无法写入程序目录下的zelkor.dat文件，请检查该文件是否可以写入！"),
                "brivale-编译器设置保存提示信息！", MB_OK | MB_ICONWARNING);
    return false;
}

}  // namespace codegen_gui
