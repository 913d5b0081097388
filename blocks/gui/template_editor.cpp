// The code-template editor: shows one item of the settings store and writes it back to
// "zelkor.dat". Its menu item stays dimmed; the editor works all the same.
#include <string>
#include <vector>

#include "blocks/block_items.h"
#include "blocks/gui/gui_common.h"
#include "blocks/gui/shell_links.h"
#include "brivale_uir.h"
#include "ini_access.h"
#include "runtime.h"
#include "shell/panels.h"

namespace {

constexpr std::size_t name_buffer = 100;
constexpr std::size_t value_buffer = 100000;
const char *const write_failed_message = "您好！无法写入zelkor.dat文件，请检查文件是否可写！";
const char *const write_failed_title = "保存失败";

struct TemplateKey {
    std::string section;
    std::string item;
};

// The section and item names typed in, taken as they are (empty too); false after a message when
// one is too long for its buffer.
bool read_key(int panel, TemplateKey &key)
{
    key.section = blocks_gui::read_text(panel, PANEL_CUST_STRING_CUST_NO);
    key.item = blocks_gui::read_text(panel, PANEL_CUST_STRING_CUST_NAME);
    std::string refusal = blocks::check_inputs(
        {{key.section, name_buffer, "Control NO"}, {key.item, name_buffer, "Control name"}}, "");
    if (refusal.empty()) return true;
    blocks_gui::tell(refusal, blocks::input_refused_title);
    return false;
}

}  // namespace

void zelkor_customize_callback(int, int, void *, int)
{
    DisplayPanel(panel_handle(PANEL_CUST));
}
RT_CALLBACK(zelkor_customize_callback);

int zelkor_read_customized_data_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    ResetTextBox(panel, PANEL_CUST_TEXTBOX_DATA, "");
    TemplateKey key;
    if (!read_key(panel, key)) return 0;
    std::vector<char> value(value_buffer, '\0');
    int found = 0;
    Zelkor_read_file_Ini(settings_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", key.section.c_str(),
                         key.item.c_str(), &found, value.data(), static_cast<int>(value.size()));
    SetCtrlVal(panel, PANEL_CUST_TEXTBOX_DATA, found == 1 ? value.data() : "");
    return 0;
}
RT_CALLBACK(zelkor_read_customized_data_callback);

int zelkor_save_customize_data_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    TemplateKey key;
    if (!read_key(panel, key)) return 0;
    const std::string value = blocks_gui::read_text(panel, PANEL_CUST_TEXTBOX_DATA);
    std::string refusal = blocks::check_inputs({{value, value_buffer, "Control value"}}, "");
    if (!refusal.empty()) {
        blocks_gui::tell(refusal, blocks::input_refused_title);
        return 0;
    }
    if (put_settings_item(key.section.c_str(), key.item.c_str(), value.c_str()) < 0) {
        blocks_gui::tell(blocks_gui::items_refused_message, blocks::input_refused_title);
        return 0;
    }
    if (const int written = write_settings_store(); written < 0) {
        blocks_gui::tell(settings_write_failure_text(written, write_failed_message), write_failed_title);
        return 0;
    }
    ResetTextBox(panel, PANEL_CUST_TEXTBOX_DATA, "");
    SetCtrlVal(panel, PANEL_CUST_STRING_CUST_NO, "");
    HidePanel(panel);
    return 0;
}
RT_CALLBACK(zelkor_save_customize_data_callback);

int zelkor_cust_cancle_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    SetCtrlVal(panel, PANEL_CUST_STRING_CUST_NO, "");
    ResetTextBox(panel, PANEL_CUST_TEXTBOX_DATA, "");
    HidePanel(panel);
    return 0;
}
RT_CALLBACK(zelkor_cust_cancle_callback);
