// Renumbering of block sections when a block is inserted after another or deleted: the later
// blocks' buttons move by one step and their sections are renamed with them.
#pragma once

// Makes room for a new block right after the block of section S. Returns 1; 0 when the store
// refused to move the later sections (a value too long for it), and then nothing has changed.
int zelkor_rebuild_file_after_insert_ctrl(int S);
// Closes the gap of the deleted block of section S and lowers the block count. Returns 1; 0 when
// the store refused to move the later sections, and then nothing has changed.
int zelkor_rebuild_file_after_del_ctrl(int S);
