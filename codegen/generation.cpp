#include "codegen/generation.h"

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "codegen/emission_rules.h"
#include "codegen/file_paths.h"
#include "codegen/messages.h"
#include "ini_access.h"
#include "project_file.h"

namespace codegen {
namespace {

// Generation stops here; the message says why.
struct Refusal {
  std::string message;
};

const char* const init_section = "zelkor_init_config_programme_source";
const char* const parameter_1 = "zelkor_parameter_1";

std::string parameter_item(long long n) { return "zelkor_parameter_" + std::to_string(n); }

std::optional<long long> strict_number(const std::string& text) {
  int value = 0;
  if (!zelkor_strict_decimal(text.c_str(), &value)) return std::nullopt;
  return value;
}

long long number_or(const std::string& text, long long otherwise) {
  return strict_number(text).value_or(otherwise);
}

// A store read through the access layer. A value longer than its limit is refused, never cut.
class StoreReader {
 public:
  explicit StoreReader(IniText store) : store_(store) {}

  // The value, or nullopt when it is longer than limit. found: the item exists.
  std::optional<std::string> read(const std::string& section, const std::string& item, std::size_t limit,
                                  bool* found = nullptr) const {
    // Room for two bytes more than the limit: a copy cut before a double-byte character
    // still shows that the value is too long.
    const std::size_t size = limit + 3;
    thread_local std::vector<char> buffer;
    if (buffer.size() < size) buffer.resize(size);
    int flag = 0;
    Zelkor_read_file_Ini(store_, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section.c_str(),
                         item.c_str(), &flag, buffer.data(), static_cast<int>(size));
    if (found) *found = flag == 1;
    if (flag != 1) return std::string();
    const std::size_t length = std::strlen(buffer.data());
    if (length > limit) return std::nullopt;
    return std::string(buffer.data(), length);
  }

  // The value, or a refusal naming the place and the item.
  std::string read_or_refuse(const std::string& section, const std::string& item, std::size_t limit,
                             const std::string& place, bool* found = nullptr) const {
    std::optional<std::string> value = read(section, item, limit, found);
    if (!value) throw Refusal{messages::value_too_long(place, item, limit)};
    return *std::move(value);
  }

  // The stored count; 0 when it is out of range (the project's is checked when it is opened).
  int block_count() const { return block_count_in_range() ? stored_count() : 0; }
  bool block_count_in_range() const {
    const int count = stored_count();
    return count >= 0 && count <= ZELKOR_MAX_COUNT;
  }

 private:
  int stored_count() const { return store_ ? zelkor_return_all_ctrl_numbers_FileHandle(store_, "") : 0; }
  IniText store_;
};

// An INI store read from a file, released with its owner.
using OwnedStore = std::unique_ptr<std::remove_pointer_t<IniText>, void (*)(IniText)>;

OwnedStore read_store(const std::string& path, bool& readable) {
  OwnedStore store(Ini_New(1), Ini_Dispose);
  readable = store && zelkor_read_format_file(store.get(), path.c_str()) >= 0;
  return store;
}

// The blocks of one store: the project, or a sub-program file.
struct BlockList {
  StoreReader reader;
  Level level;
  std::string file;  // GBK path of the sub-program file; empty for the project
  std::size_t value_limit() const {
    return level == Level::project ? project_value_limit : sub_program_value_limit;
  }
};

struct Block {
  int index = 0;
  std::string section;
  std::string type_text;
  BlockParameters p;
  std::string place;  // for messages
};

struct Areas {
  std::string globals = "\n";
  std::string functions = "\n";
  std::string main_head;
  std::string main_locals = "\n";
  std::string main_body;

  std::string& operator[](Area area) {
    switch (area) {
      case Area::globals: return globals;
      case Area::functions: return functions;
      case Area::main_head: return main_head;
      case Area::main_locals: return main_locals;
      case Area::main_body: break;
    }
    return main_body;
  }
};

class Generator {
 public:
  explicit Generator(const GenerationInput& input) : input_(input), settings_(input.settings) {}

  Generation run() {
    Generation result;
    try {
      generate();
      result.c_text = join();
      result.ok = true;
    } catch (const Refusal& refusal) {
      messages_ += refusal.message;
    }
    result.open_source_sum = open_source_sum_;
    result.closed_source = closed_source_;
    result.messages = std::move(messages_);
    return result;
  }

 private:
  void generate() {
    BlockList project{StoreReader(input_.project), Level::project, {}};
    const std::string choice = input_.project
        ? project.reader.read_or_refuse(init_section, parameter_1, project_value_limit, init_section)
        : std::string();
    if (number_or(choice, 0) == 0) {
      areas_.globals = block_template("-1");
      areas_.functions = block_template("0");
    }
    int mode = mode_outside_main;
    walk(project, mode, nullptr);
  }

  std::string join() {
    std::string head = std::move(areas_.main_head);
    head += areas_.main_locals;
    if (timer0_) head += "\ninit_timer0();\n";
    if (timer1_) head += "\ninit_timer1();\n";
    head += areas_.main_body;
    head += "\n\n}\n";
    std::string text = std::move(areas_.globals);
    text += areas_.functions;
    text += head;
    if (text.size() > area_limit) throw Refusal{messages::c_text_too_long("程序末尾")};
    return text;
  }

  // own_mode: the mode of this store's walk; caller_mode: the mode of the walk that expands
  // this sub-program file (null for the project).
  // Blocks that add nothing where they stand are told, one line per run of them, so the user
  // learns why part of the program is missing from the HEX.
  void walk(const BlockList& list, int& own_mode, int* caller_mode) {
    const int count = list.reader.block_count();
    int silent_first = -1, silent_last = -1;
    auto tell_silent_run = [&] {
      if (silent_first >= 0) messages_ += messages::blocks_without_code(silent_first, silent_last, list.file);
      silent_first = -1;
    };
    for (int i = 0; i < count; ++i) {
      Block block = read_block(list, i);
      if (++walked_ > walked_block_limit)
        throw Refusal{messages::too_many_expanded_blocks(walked_block_limit, block.place)};
      const std::optional<long long> type = strict_number(block.type_text);
      if (!type) continue;
      bool added = true;
      if (*type == 100) {
        added = library_block(list, block, own_mode);
      } else if (const EmissionRule* rule = find_emission_rule(static_cast<int>(*type), list.level)) {
        added = apply(*rule, block, own_mode, caller_mode);
      } else {
        continue;
      }
      if (added) {
        tell_silent_run();
      } else {
        if (silent_first < 0) silent_first = i;
        silent_last = i;
      }
    }
    tell_silent_run();
  }

  Block read_block(const BlockList& list, int index) {
    Block block;
    block.index = index;
    block.section = std::to_string(zelkor_block_section(index));
    block.place = messages::block_place(index, list.file);
    block.type_text = list.reader.read_or_refuse(block.section, type_item, type_text_limit, block.place);
    for (int n = 1; n <= 5; ++n)
      block.p[n - 1] = list.reader.read_or_refuse(block.section, parameter_item(n), list.value_limit(), block.place);
    return block;
  }

  // False when no text of the rule goes anywhere in the mode at the block.
  bool apply(const EmissionRule& rule, const Block& block, int& mode, int* caller_mode) {
    if (rule.mode_before != keep_mode) {
      mode = rule.mode_before;
      if (caller_mode) *caller_mode = rule.mode_before;
    }
    // A sub-program block's text follows the mode at the block, whatever the file changes.
    const int emit_mode = mode;
    if (rule.after == AfterText::expand_sub_program) zelkor_sub_file_genarate_c(block, mode);
    bool added = false;
    for (const Emission& emission : rule.emissions) {
      if (!(emission.modes & in_mode(static_cast<Mode>(emit_mode)))) continue;
      added = true;
      const std::string templ = uses_template(emission) ? block_template(block.type_text) : std::string();
      const std::string text = emission_text(emission, block.p, templ);
      if (emission.replaces)
        replace(emission.area, text, block.place);
      else
        append(emission.area, text, block.place);
    }
    if (rule.after == AfterText::timer_flag) {
      if (block.p[1] == "1")
        timer0_ = true;
      else if (block.p[1] == "2")
        timer1_ = true;
    }
    return added;
  }

  // Expands the file that a type-35 block names into the same areas; mode is the calling walk's
  // own mode, which the file's routine and main blocks change.
  void zelkor_sub_file_genarate_c(const Block& block, int& mode) {
    const std::string& named = block.p[0];
    const std::string shown = paths::forward_slashes(named);
    if (named.empty()) {
      messages_ += messages::sub_program_missing(shown, block.place);
      return;
    }
    const std::optional<std::string> file = paths::sub_program_file(input_.program_dir, named);
    if (!file) {
      messages_ += messages::sub_program_outside(shown, block.place);
      return;
    }
    const std::optional<paths::FileIdentity> identity = paths::regular_file(*file);
    if (!identity) {
      messages_ += messages::sub_program_missing(shown, block.place);
      return;
    }
    for (const paths::FileIdentity& open : expanding_)
      if (open == *identity) throw Refusal{messages::sub_program_calls_itself(shown)};
    if (expanding_.size() >= sub_program_depth_limit)
      throw Refusal{messages::sub_programs_nested_too_deep(sub_program_depth_limit, block.place)};
    const IniText store = store_of(*file, *identity);
    if (!store) {
      messages_ += messages::sub_program_unreadable(shown, block.place);
      return;
    }
    BlockList list{StoreReader(store), Level::sub_program, shown};
    if (!list.reader.block_count_in_range()) {
      // A damaged count would have generation walk missing blocks for a very long time.
      messages_ += messages::sub_program_unreadable(shown, block.place);
      return;
    }
    expanding_.push_back(*identity);
    int own_mode = mode;
    walk(list, own_mode, &mode);
    expanding_.pop_back();
  }

  // False when the block adds no code where it stands and nothing was said about it.
  bool library_block(const BlockList& list, const Block& block, int& mode);

  // A sub-program or library file named by many blocks is read once: read for each block, one
  // large library took minutes for a few thousand blocks. Null when it cannot be read.
  IniText store_of(const std::string& native_path, const paths::FileIdentity& identity) {
    const std::pair key{identity.device, identity.inode};
    auto it = files_.find(key);
    if (it == files_.end()) {
      bool readable = false;
      OwnedStore store = read_store(native_path, readable);
      if (!readable) store.reset();
      it = files_.emplace(key, std::move(store)).first;
    }
    return it->second.get();
  }

  std::string block_template(const std::string& section) {
    auto it = templates_.find(section);
    if (it != templates_.end()) return it->second;
    std::optional<std::string> text =
        settings_.read(section, template_item, template_limit);
    if (!text) throw Refusal{messages::template_too_long(section)};
    return templates_.emplace(section, *std::move(text)).first->second;
  }

  void append(Area area, const std::string& text, const std::string& place) {
    std::string& target = areas_[area];
    if (target.size() + text.size() > area_limit) throw Refusal{messages::c_text_too_long(place)};
    target += text;
  }

  void replace(Area area, const std::string& text, const std::string& place) {
    if (text.size() > area_limit) throw Refusal{messages::c_text_too_long(place)};
    areas_[area] = text;
  }

  const GenerationInput& input_;
  StoreReader settings_;
  Areas areas_;
  bool timer0_ = false;
  bool timer1_ = false;
  long long open_source_sum_ = 0;
  bool closed_source_ = false;
  std::string messages_;
  std::vector<paths::FileIdentity> expanding_;
  std::map<std::string, std::string> templates_;
  std::map<std::pair<unsigned long long, unsigned long long>, OwnedStore> files_;
  std::size_t walked_ = 0;
};

// Items of a library block's section in its library file, with the sizes generation reads.
struct LibraryItem {
  const char* name;
  std::size_t limit;
};
const LibraryItem resource_code{"zelkor_ctrl_resource_code", 99999};
const LibraryItem call_form{"zelkor_ctrl_popup_conf_panel", 99};
const LibraryItem return_value{"zelkor_ctrl_func_return_value", 99};
const LibraryItem argument_count{"zelkor_ctrl_func_param_numbers", 999};
const LibraryItem function_name{"zelkor_ctrl_func_name", 999};
const LibraryItem kind{"zelkor_ctrl_type", 99};
const LibraryItem open_source_flag{"zelkor_OpenSourceFlag", 9};
constexpr std::size_t library_user_text_limit = 49999;
constexpr long long max_arguments = 255;

// The mode a library block's kind sets; kind 5 (mode 3) holds for that block only.
int mode_of_kind(long long kind, int mode) {
  switch (kind) {
    case 0: return mode;
    case 1: return mode_main;
    case 2: return mode_routine;
    case 5: return mode_library_globals;
    default: return mode_outside_main;
  }
}

bool Generator::library_block(const BlockList& list, const Block& block, int& mode) {
  const std::string& reference = block.p[0];
  const std::string& number = block.p[1];
  const std::string user_text =
      list.reader.read_or_refuse(block.section, library_user_text_item, library_user_text_limit, block.place);
  const std::string shown_reference = paths::forward_slashes(reference);
  const std::optional<std::string> file = paths::library_file(input_.program_dir, reference);
  if (!file) {
    messages_ += messages::library_outside(shown_reference, block.place);
    return true;
  }
  const std::string shown = paths::forward_slashes(input_.program_dir) + "/userlib" + shown_reference;
  const std::optional<paths::FileIdentity> identity = paths::regular_file(*file);
  if (!identity) {
    messages_ += messages::library_missing(shown, block.place);
    return true;
  }
  const IniText store = store_of(*file, *identity);
  if (!store) {
    messages_ += messages::library_unreadable(shown, block.place);
    return true;
  }
  const StoreReader library(store);
  const std::string item_place = "用户库文件" + shown_reference + "第" + number + "号控件";
  bool any_found = false;
  auto read = [&](const LibraryItem& item) {
    bool found = false;
    std::string value = library.read_or_refuse(number, item.name, item.limit, item_place, &found);
    any_found = any_found || found;
    return value;
  };
  const std::string code = read(resource_code);
  const bool is_call = number_or(read(call_form), 0) != 0;
  const bool returns = number_or(read(return_value), 0) != 0;
  const long long arguments = number_or(read(argument_count), 0);
  const std::string name = read(function_name);
  const long long block_kind = number_or(read(kind), 0);
  const long long flag = number_or(read(open_source_flag), 0);
  if (!any_found) {
    messages_ += messages::library_block_missing(shown_reference, number, block.place);
    return true;
  }
  open_source_sum_ += flag;
  closed_source_ = closed_source_ || flag != 0;

  const int saved_mode = mode;
  mode = mode_of_kind(block_kind, mode);
  std::string text = "\n";
  if (!is_call) {
    text += code;
    text += "\n";
  } else {
    if (arguments < 0 || arguments > max_arguments)
      throw Refusal{messages::library_argument_count(shown_reference, number, arguments, block.place)};
    if (returns) text += block.p[2] + "=";
    text += name + "(";
    for (long long k = 1; k <= arguments; ++k) {
      if (k > 1) text += ",";
      text += list.reader.read_or_refuse(block.section, parameter_item(k + 3), list.value_limit(), block.place);
    }
    text += ");\n";
  }
  if (!user_text.empty()) text += user_text + "\n";
  bool added = true;
  switch (mode) {
    case mode_main: append(Area::main_body, text, block.place); break;
    case mode_routine: append(Area::functions, text, block.place); break;
    case mode_library_globals: append(Area::globals, text, block.place); break;
    default:
      if (!is_call) append(Area::functions, text, block.place);
      added = !is_call;
      break;
  }
  if (block_kind == 5) mode = saved_mode;
  return added;
}

}  // namespace

Generation generate_c(const GenerationInput& input) { return Generator(input).run(); }

}  // namespace codegen
