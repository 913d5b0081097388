// The translation's and SDCC's messages as the build shows them, in Chinese.
#pragma once

#include <string>

#include "keil_dialect.h"

namespace brivale::keil {

// "C代码第12行: 无法翻译…": a refusal as the build's message shows it.
std::string refusal_message(const Refusal& r);
// "C代码第3行: 警告: …": a left-out pragma as the build's message shows it.
std::string dropped_message(const Refusal& r);

// SDCC's warning and error lines ("C代码第3行: warning 84: 'auto' variable 'i' may be...") said
// in Chinese: "C代码第3行: 警告84: 局部变量i可能在赋值之前就被使用". Other lines stay as they are.
std::string explain_messages(const std::string& output);

}  // namespace brivale::keil
