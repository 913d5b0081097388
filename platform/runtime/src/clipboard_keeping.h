// What the run-time hands over as a program ends (clipboard_handover.cpp) and the keeper serves
// (tools/kept_clipboard_server.cpp) is bounded alike on both sides.
#pragma once

#include <cstddef>

namespace clipboard_keeping {

inline constexpr long kUsualSeconds = 3600;        // unless BRIVALE_CLIPBOARD_KEEP_SECONDS says otherwise
inline constexpr long kLongestSeconds = 24L * 3600;
inline constexpr std::size_t kLargestText = 16u << 20;  // bytes, more than one X request holds

}  // namespace clipboard_keeping
