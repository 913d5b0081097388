#include "program_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "blocks/block_builders.h"
#include "blocks/samples/typical_blocks.h"
#include "codegen/back_end_call.h"

namespace cg_test {

Store shipped_templates() {
  std::map<std::string, std::string> templates;
  for (const char* section : {"-1", "0", "1", "3", "4", "8", "9", "10"}) {
    std::ifstream file(std::string(BRIVALE_TEMPLATES_DIR) + "/section_" + section + ".c", std::ios::binary);
    EXPECT_TRUE(file) << section;
    std::stringstream text;
    text << file.rdbuf();
    templates[section] = text.str();
  }
  return settings(templates);
}

B block(int type, const blocks::Items& items) {
  B b{std::to_string(type), {}};
  for (const blocks::Item& item : items) {
    const std::string prefix = "zelkor_parameter_";
    if (item.name.rfind(prefix, 0) == 0) {
      const std::size_t n = std::stoul(item.name.substr(prefix.size()));
      if (b.p.size() < n) b.p.resize(n);
      b.p[n - 1] = item.value;
    } else {
      b.extra.emplace_back(item.name, item.value);
    }
  }
  return b;
}

B built(int type, const blocks::BlockBuild& build) {
  EXPECT_TRUE(build.ok()) << type << ": " << build.error;
  return block(type, build.items);
}

B typical(int type) { return block(type, blocks::typical_block(type)->items); }

B send_byte(const char* byte) { return built(19, blocks::build_com_send_data(byte, "")); }
B loop_forever() { return built(17, blocks::build_while_start("1", "==", "1", "")); }

Program build_program(const std::vector<B>& blocks, const TempDir& dir, std::optional<std::string> choice) {
  Program program;
  program.generation = generate(project(blocks, choice), shipped_templates(), dir.path());
  program.hex_path = dir.path("p.hex");
  if (!program.generation.ok) return program;
  codegen::CompilerSettings compiler;  // the installed sdcc
  program.back_end_message = codegen::run_back_end(compiler, program.generation.c_text, program.hex_path);
  program.hex_written = std::filesystem::exists(program.hex_path);
  return program;
}

}  // namespace cg_test
