#include "blocks/gui/gui_common.h"

#include <vector>

#include "brivale_uir.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/panels.h"
#include "blocks/gui/shell_links.h"

namespace blocks_gui {

int fronpan() { return panel_handle(FRONPAN); }
int controlpan() { return panel_handle(CONTROLPAN); }

std::string read_text(int panel, int control)
{
    // A ring's value is not the text it shows, so its length is not known beforehand.
    int style = 0, length = 0;
    GetCtrlAttribute(panel, control, ATTR_CTRL_STYLE, &style);
    if (style == CTRL_RING) length = static_cast<int>(blocks::buffer_100000);
    else if (GetCtrlAttribute(panel, control, ATTR_STRING_TEXT_LENGTH, &length) < 0 || length < 0) length = 0;
    std::vector<char> buffer(static_cast<std::size_t>(length) + 2, '\0');
    if (GetCtrlValStr(panel, control, buffer.data(), buffer.size()) < 0) return {};
    return buffer.data();
}

std::string decimal(int value)
{
    char text[16];
    Fmt(text, "%d", value);
    return text;
}

std::string read_project_item(const std::string &section, const char *item)
{
    std::vector<char> buffer(ZELKOR_VALUE_SIZE, '\0');
    int found = 0;
    Zelkor_read_file_Ini(project_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, project_path,
                         section.c_str(), item, &found, buffer.data(), static_cast<int>(buffer.size()));
    return found == 1 ? std::string(buffer.data()) : std::string();
}

const char *const items_refused_message =
    "您好！您输入的内容无法保存（含有控制字符或内容太长），请修改后再点击确定！";

bool project_items_fit(const std::string &section, const blocks::Items &items)
{
    for (const blocks::Item &item : items)
        if (!Zelkor_key_fits_Ini(ini_shift_1, section.c_str(), item.name.c_str(), item.value.c_str())) return false;
    return true;
}

bool write_project_items(const std::string &section, const blocks::Items &items)
{
    if (!project_items_fit(section, items)) return false;
    bool written = true;
    for (const blocks::Item &item : items)
        written = Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, project_path, &ini_write_status,
                                 section.c_str(), item.name.c_str(), item.value.c_str()) >= 0 &&
                  written;
    return written;
}

bool write_inserted_block_section(const std::string &section, const blocks::Items &items)
{
    if (!project_items_fit(section, items)) return false;
    // An insert leaves a copy of the block that moved on here: none of its items (a comment,
    // parameters) may pass to the new block.
    Zelkor_delete_section_Ini(project_store, ini_shift_0, ini_shift_1, project_path, section.c_str(), "");
    return write_project_items(section, items);
}

int project_block_count() { return project_store ? zelkor_return_all_ctrl_numbers(project_path) : 0; }

bool project_open() { return project_path[0] != '\0'; }

bool program_full() { return project_open() && project_block_count() >= ZELKOR_MAX_BLOCKS; }

void tell_program_full()
{
    tell("您好！本程序的控件数量已达到上限99999个，不能再放入新的控件！", "控件数量已达上限");
}

void tell(const std::string &text, const char *title)
{
    MessageBoxA(nullptr, text.c_str(), title, MB_OK | MB_ICONWARNING);
}

}  // namespace blocks_gui
