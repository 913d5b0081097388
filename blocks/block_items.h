// What a block dialog's OK writes: an ordered list of items, or a reason to keep the dialog up.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace blocks {

struct Item {
  std::string name;
  std::string value;
  bool operator==(const Item&) const = default;
};
using Items = std::vector<Item>;

// The result of turning dialog values into items.
struct BlockBuild {
  Items items;        // in the order they are written
  std::string error;  // not empty: nothing is written, the message is shown, the dialog stays up
  bool ok() const { return error.empty(); }
};

inline constexpr const char* comment_item = "zelkor_user_explain_textbox";
// Project section that the system-initialisation dialog writes instead of the block's own.
inline constexpr const char* init_config_section = "zelkor_init_config_programme_source";

std::string parameter_item_name(int number);  // "zelkor_parameter_<number>"

// Value of an item, or nullptr when the list has no such item.
const std::string* find_item(const Items& items, std::string_view name);

// Sizes of the texts the dialogs read and build, in bytes including the terminating zero:
// a text fits when it is at least one byte shorter.
inline constexpr std::size_t buffer_100 = 100;
inline constexpr std::size_t buffer_1000 = 1000;
inline constexpr std::size_t buffer_10000 = 10000;
inline constexpr std::size_t comment_buffer = 50000;
inline constexpr std::size_t buffer_100000 = 100000;

// One value a dialog read, the buffer it must fit and the caption the user knows it by.
struct Input {
  std::string_view text;
  std::size_t buffer;
  std::string_view caption;
};

// The one byte the project store cannot hold (its byte shift would turn it into a terminator). A
// text box takes it when pasted; a text holding it is refused like an over-long one.
inline constexpr char unstorable_byte = '\x01';

// Title of the message that refuses an input.
extern const char* const input_refused_title;

std::string text_too_long_message(std::string_view caption, std::size_t buffer);
std::string fragment_too_long_message(std::size_t buffer);
std::string control_byte_message(std::string_view caption);
// For a built text that holds the byte, where no single field is to blame.
extern const char* const control_byte_in_input_message;

// The first refusal among the inputs and the comment (too long, or holding the unstorable byte), or
// "" when all of them fit.
std::string check_inputs(std::initializer_list<Input> inputs, std::string_view comment);
// A refusal when a built text does not fit its buffer, or "".
std::string check_built(std::string_view text, std::size_t buffer);

// "zelkor_parameter_1" .. from the values ("0" for the unused ones up to the fifth), then the
// comment.
Items parameter_items(std::initializer_list<std::string_view> values, std::string_view comment);

// Pieces joined with nothing between them.
std::string join(std::initializer_list<std::string_view> pieces);

// The first non-empty refusal, or the items when there is none; items holding the unstorable byte
// are refused too.
BlockBuild first_refusal_or(std::initializer_list<std::string> refusals, Items items);

}  // namespace blocks
