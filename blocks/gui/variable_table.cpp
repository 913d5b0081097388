// The variable table: a pop-up listing the variable names known since start-up, from which the
// user copies one to the clipboard.
#include "blocks/gui/block_gui.h"
#include "brivale_uir.h"
#include "runtime.h"
#include "shell/panels.h"

void zelkor_variable_table_append(const char *name)
{
    InsertListItem(panel_handle(PANEL_C_V), PANEL_C_V_RING, -1, name, name);
}

int Zelkor_Open_Variety_Table_Callback(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) InstallPopup(panel_handle(PANEL_C_V));
    return 0;
}
RT_CALLBACK(Zelkor_Open_Variety_Table_Callback);

int Zelkor_Copy_Variety_Name_OK_Callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    char name[1000] = "";
    GetCtrlVal(panel, PANEL_C_V_RING, name);
    ClipboardPutText(name);
    return 0;
}
RT_CALLBACK(Zelkor_Copy_Variety_Name_OK_Callback);

int Zelkor_Copy_Variety_Name_Cancle_Callback(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) HidePanel(panel);
    return 0;
}
RT_CALLBACK(Zelkor_Copy_Variety_Name_Cancle_Callback);
