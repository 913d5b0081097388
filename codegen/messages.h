// Texts that generation puts into the message text, in GBK. Each one is a whole line.
#pragma once

#include <cstddef>
#include <string>

namespace codegen::messages {

// Title of the message box that shows a refused generation.
extern const char* const refused_title;

// Where a block stands, as the user knows it: "第3个控件", or with the sub-program file.
std::string block_place(int index, const std::string& file);

std::string value_too_long(const std::string& place, const std::string& item, std::size_t limit);
std::string template_too_long(const std::string& section);
std::string c_text_too_long(const std::string& place);
// Sub-program files, nested and repeated, make more blocks than one program can hold.
std::string too_many_expanded_blocks(std::size_t limit, const std::string& place);

std::string sub_program_calls_itself(const std::string& path);
std::string sub_programs_nested_too_deep(std::size_t limit, const std::string& place);
std::string sub_program_missing(const std::string& path, const std::string& place);
std::string sub_program_unreadable(const std::string& path, const std::string& place);
std::string sub_program_outside(const std::string& path, const std::string& place);

std::string library_outside(const std::string& reference, const std::string& place);
std::string library_missing(const std::string& path, const std::string& place);
std::string library_unreadable(const std::string& path, const std::string& place);
std::string library_block_missing(const std::string& reference, const std::string& block,
                                  const std::string& place);
std::string library_argument_count(const std::string& reference, const std::string& block,
                                   long long count, const std::string& place);

// Blocks first..last (from 0) of one list stand outside main and every interrupt routine, where
// they add no code: one warning line for the run.
std::string blocks_without_code(int first, int last, const std::string& file);

}  // namespace codegen::messages
