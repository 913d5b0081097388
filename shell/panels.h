// Handles of the main program's panels, loaded once at start-up in the fixed load order and kept
// for the life of the process (the program panel is the one panel that is re-loaded).
#pragma once

// Resource ids of panels that other subsystems define; the load order fixes them.
inline constexpr int controlpan_id = 1;
inline constexpr int fronpan_id = 2;
inline constexpr int func_pan_id = 3;
inline constexpr int panel_c_v_id = 8;
inline constexpr int panel_ctxt_id = 12;
inline constexpr int panel_cust_id = 13;
inline constexpr int panel_libg_id = 33;
inline constexpr int progpan_id = 50;

// The handle of the loaded panel with this resource id; negative when it is not loaded.
int panel_handle(int resource_id);

// Records a re-loaded panel's handle (the program panel after close or paste).
void set_panel_handle(int resource_id, int handle);

// Loads every panel of the load order from "brivale.uir". Returns 0, or the first negative
// LoadPanel result (panels loaded before it stay loaded).
int load_all_panels();

// Discards every loaded panel in load order, except the library panels that outlive the loop.
void discard_panels_at_exit();

// The resource ids in load order (for tests and for the clean-up).
int panel_load_order(const int **ids);

// A further instance's windows sit this many pixels further right and down than the first one's
// (0 for the first), so they do not cover them.
void set_instance_offset(int offset);
int instance_offset();
// Moves a window of this instance, not shown yet, by the instance's offset, as far as the screen
// has room; every window the instance loads goes through it.
void place_for_instance(int panel);
