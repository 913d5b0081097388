// Pasted blocks that declare variables get names of their own, as their dialogs give new blocks,
// so that a copy never declares the same variable twice in one program.
#pragma once

// The pasted blocks are at list positions first .. first + count - 1 of the project store.
void give_pasted_blocks_fresh_names(int first, int count);
