// What the generate command shows once the back end has run: a pure decision, tested without
// windows.
#pragma once

#include "codegen/generation.h"

namespace codegen {

struct ResultDisplay {
  bool show_c_text = false;    // both text boxes refilled and the C text panel shown
  bool show_messages = false;  // the message panel shown, its text box refilled
};

// The C text is shown unless a library block met carries a non-zero open-source flag. The
// message panel comes up when something went wrong: the back end failed, or generation left
// code out; a failure is shown even when the C text is hidden, since the user must learn why.
// With output_to_show (an external compiler ran: its output is all the user gets from it) the
// message panel comes up as well.
ResultDisplay result_display(const Generation& generation, bool back_end_failed, bool output_to_show = false);

// The process-wide sum the display reads: the flags added up, within int, and never 0 when some
// flag is non-zero (flags of opposite sign must not cancel out).
int open_source_sum_value(const Generation& generation);

}  // namespace codegen
