#include "codegen/back_end_call.h"

#include <vector>

#include "backends.h"
#include "codegen/file_paths.h"
#include "ini_access.h"
#include "project_file.h"

namespace codegen {

const char* const keil_missing_message =
    "您好，系统检测到您设置的KEIL安装目录下面没有安装KEIL，请先安装，否则无法产生机器码！谢谢！";
const char* const keil_missing_title = "brivale-KEIL检测信息";

namespace {

// The access layer holds no longer value than a buffer of this size takes.
std::string read_keil_item(IniText settings, const char* item) {
  std::vector<char> buffer(ZELKOR_VALUE_SIZE);
  int found = 0;
  Zelkor_read_file_Ini(settings, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "keil", item, &found,
                       buffer.data(), static_cast<int>(buffer.size()));
  return found == 1 ? std::string(buffer.data()) : std::string();
}

}  // namespace

CompilerSettings read_compiler_settings(IniText settings) {
  CompilerSettings result;
  result.compiler_path = read_keil_item(settings, "keil_directory");
  result.main_file = read_keil_item(settings, "zelkor_mainfile_name");
  int type = 0;
  if (zelkor_strict_decimal(read_keil_item(settings, "zelkor_compiler_type").c_str(), &type))
    result.type = type;
  return result;
}

std::string compiler_check_message(const CompilerSettings& settings) {
  if (settings.type != compiler_type_keil) return "";
  if (settings.compiler_path.size() > compiler_path_limit ||
      !paths::regular_file(settings.compiler_path))
    return keil_missing_message;
  return "";
}

std::string run_back_end(const CompilerSettings& settings, const std::string& c_text, const std::string& hex_path,
                         bool* failed) {
  std::vector<char> message(message_buffer_size, '\0');
  int status = 0;
  int result = 0;
  if (settings.type == compiler_type_keil)
    result = Zelkor_genarate_code(settings.compiler_path.c_str(), c_text.c_str(), hex_path.c_str(), &status,
                         message.data(), message_buffer_size);
  else if (settings.type == compiler_type_external)
    result = Zelkor_extern_compiler(settings.compiler_path.c_str(), settings.main_file.c_str(), &status, c_text.c_str(),
                           message.data(), message_buffer_size);
  if (failed) *failed = result != 0;
  return std::string(message.data());
}

std::string message_text(const std::string& generation_messages, const std::string& back_end_message) {
  std::vector<char> bounded(message_buffer_size, '\0');
  brivale::backends::copy_bounded_gbk(generation_messages + back_end_message, bounded.data(), message_buffer_size);
  return std::string(bounded.data());
}

}  // namespace codegen
