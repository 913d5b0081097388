#include "shell/panels.h"

#include <algorithm>
#include <map>

#include "brivale_uir.h"
#include "runtime.h"

namespace {

// One line per panel, in the order the panels are loaded. A subsystem whose panels join later
// replaces its placeholder line with the panel's constant.
const int load_order[] = {
    CONTROLPAN,
    FUNC_PAN,
    PROGPAN,
    FRONPAN,
    PANEL_CUST,
    PANEL_VARD,
    PANEL_SETV,
    PANEL_S_MA,
    PANEL_GOMA,
    PANEL_S_IO,
    PANEL_G_IO,
    PANEL_IF_S,
    PANEL_W_S,
    PANEL_FOR,
    PANEL_G_AD,
    PANEL_G_TE,
    PANEL_T_DE,
    PANEL_C_SE,
    PANEL_C_CN,
    PANEL_U_CU,
    PANEL_I_IN,
    PANEL_E_IS,
    PANEL_T_S,
    PANEL_T_OS,
    PANEL_LOGI,
    PANEL_IICI,
    PANEL_IICW,
    PANEL_IICR,
    PANEL_STAR,
    PANEL_COMA,
    PANEL_SUBF,
    PANEL_CHAT,
    PANEL_BBS,
    PANEL_B2B,
    PANEL_LIBG,
    PANEL_CTXT,
    PANEL_COMP,
    PANEL_INIT,
    PANEL_WAIT,
    PANEL_ERR,
    PANEL_SPSW,
    PANEL_GPSW,
    PANEL_HELP,
    PANEL_PIC,
    PANEL_PAR,
    PANEL_C_V,
};

std::map<int, int> &handles()
{
    static std::map<int, int> table;
    return table;
}

}  // namespace

int panel_handle(int resource_id)
{
    auto found = handles().find(resource_id);
    return found == handles().end() ? RT_ERR_BAD_PANEL : found->second;
}

void set_panel_handle(int resource_id, int handle) { handles()[resource_id] = handle; }

int load_all_panels()
{
    for (int id : load_order) {
        int handle = LoadPanel(0, "brivale.uir", id);
        if (handle < 0) return handle;
        handles()[id] = handle;
    }
    return 0;
}

void discard_panels_at_exit()
{
    for (int id : load_order) {
        if (id == panel_cust_id || id == panel_libg_id) continue;
        auto found = handles().find(id);
        if (found == handles().end()) continue;
        DiscardPanel(found->second);
        handles().erase(found);
    }
}

int panel_load_order(const int **ids)
{
    *ids = load_order;
    return static_cast<int>(std::size(load_order));
}

namespace {
int g_instance_offset = 0;
}  // namespace

void set_instance_offset(int offset) { g_instance_offset = offset; }

int instance_offset() { return g_instance_offset; }

void place_for_instance(int panel)
{
    if (g_instance_offset == 0) return;
    int screen_top = 0, screen_left = 0, screen_height = 0, screen_width = 0;
    int top = 0, left = 0, height = 0, width = 0;
    if (GetPanelMonitorGeometry(panel, &screen_top, &screen_left, &screen_height, &screen_width) < 0) return;
    GetPanelAttribute(panel, ATTR_PANEL_TOP, &top);
    GetPanelAttribute(panel, ATTR_PANEL_LEFT, &left);
    GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &height);
    GetPanelAttribute(panel, ATTR_PANEL_WIDTH, &width);
    const int new_top = std::max(top, std::min(top + g_instance_offset, screen_top + screen_height - height));
    const int new_left = std::max(left, std::min(left + g_instance_offset, screen_left + screen_width - width));
    SetPanelPos(panel, new_top, new_left);
}
