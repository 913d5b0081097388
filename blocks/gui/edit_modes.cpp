#include "blocks/edit_modes.h"

#include "blocks/gui/gui_common.h"
#include "blocks/gui/shell_links.h"
#include "brivale_uir.h"
#include "project_file.h"
#include "runtime.h"

int mode_delete_flag = 0;
int mode_insert_flag = 0;
int mode_replace_flag = 0;
char insert_pending = 0;
char replace_pending = 0;
int saved_next_top = 0;
int editing_existing_block = 0;

namespace {

void palette_toggles_off()
{
    int palette = blocks_gui::controlpan();
    SetCtrlAttribute(palette, BTN_DEL_CTRL, ATTR_CTRL_VAL, 0);
    SetCtrlAttribute(palette, BTN_REPLACE_CTRL, ATTR_CTRL_VAL, 0);
    SetCtrlAttribute(palette, BTN_INSERT_CTRL, ATTR_CTRL_VAL, 0);
}

const char *const step_pending_message =
    "您好！请先在控件面板上选择要放入的新控件，完成当前的插入或替换操作后再切换编辑模式！";
const char *const step_pending_title = "请选择新的控件！";

// The radio rule of the three toggles: the clicked one sets its own flag, the others go off.
// While an insert or a replace waits for its new block, switching would leave next_block_top
// inside the column, so the click is taken back.
int switch_mode(int panel, int control, int &own_flag, int other_1, int &flag_1, int other_2, int &flag_2)
{
    if (zelkor_edit_step_pending()) {
        SetCtrlAttribute(panel, control, ATTR_CTRL_VAL, own_flag);
        blocks_gui::tell(step_pending_message, step_pending_title);
        return 0;
    }
    GetCtrlVal(panel, control, &own_flag);
    SetCtrlAttribute(panel, other_1, ATTR_CTRL_VAL, 0);
    SetCtrlAttribute(panel, other_2, ATTR_CTRL_VAL, 0);
    flag_1 = 0;
    flag_2 = 0;
    return 0;
}

}  // namespace

void zelkor_replace_finish(void)
{
    if (!mode_replace_flag || !replace_pending) return;
    replace_pending = 0;
    next_block_top = saved_next_top;
    palette_toggles_off();
    mode_replace_flag = 0;
}

void zelkor_insert_finish(void)
{
    if (!mode_insert_flag || !insert_pending) return;
    insert_pending = 0;
    next_block_top = saved_next_top + ZELKOR_BLOCK_SECTION_STEP;
    palette_toggles_off();
    mode_insert_flag = 0;
    mode_replace_flag = 0;
    mode_delete_flag = 0;
}

void zelkor_edit_finish(void)
{
    if (!editing_existing_block) return;
    editing_existing_block = 0;
    next_block_top = saved_next_top;
}

void zelkor_closing_steps(void)
{
    zelkor_edit_finish();
    zelkor_replace_finish();
    zelkor_insert_finish();
}

bool zelkor_edit_step_pending(void) { return insert_pending || replace_pending || editing_existing_block; }

int zelkor_delete_ctrl_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    return switch_mode(panel, control, mode_delete_flag, BTN_INSERT_CTRL, mode_insert_flag, BTN_REPLACE_CTRL,
                       mode_replace_flag);
}
RT_CALLBACK(zelkor_delete_ctrl_callback);

int zelkor_insert_control_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    return switch_mode(panel, control, mode_insert_flag, BTN_DEL_CTRL, mode_delete_flag, BTN_REPLACE_CTRL,
                       mode_replace_flag);
}
RT_CALLBACK(zelkor_insert_control_callback);

int zelkor_replace_control_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    return switch_mode(panel, control, mode_replace_flag, BTN_INSERT_CTRL, mode_insert_flag, BTN_DEL_CTRL,
                       mode_delete_flag);
}
RT_CALLBACK(zelkor_replace_control_callback);
