// What each block type adds, in each generation mode: the cases follow the emission rules.
#include <gtest/gtest.h>

#include "codegen/emission_rules.h"
#include "codegen/messages.h"
#include "codegen_test_util.h"

namespace {

using cg_test::B;

struct Expected {
  std::string globals = "\n", functions = "\n", head, locals = "\n", timers, body;
  std::string messages;  // blocks that add nothing where they stand are told
};

// The warning for blocks first..last (from 1) of the project.
std::string without_code(int first, int last) { return codegen::messages::blocks_without_code(first - 1, last - 1, ""); }

struct Case {
  const char* what;
  std::vector<B> blocks;
  Expected expected;
};

// Blocks that put generation into a mode: inside main, inside an interrupt routine.
const B main_block{"1", {"init"}};
const B routine_head{"26", {"ISR{"}};
const std::string routine_text = "\nISR{\n";

std::vector<B> in_main(B block) { return {main_block, std::move(block)}; }
std::vector<B> in_routine(B block) { return {main_block, routine_head, std::move(block)}; }

std::vector<Case> fragment_cases() {
  std::vector<Case> cases;
  for (int type : {6, 7, 11, 12, 13, 14, 15, 16, 17, 18, 22, 25, 30, 31, 33, 34}) {
    const std::string t = std::to_string(type);
    cases.push_back({"fragment, main", in_main({t, {"frag;"}}), {.head = "<main>", .body = "\nfrag;\n"}});
    cases.push_back({"fragment, routine", in_routine({t, {"frag;"}}),
                     {.functions = "\n" + routine_text + "\nfrag;\n", .head = "<main>"}});
    cases.push_back({"fragment, outside main", {{t, {"frag;"}}}, {.messages = without_code(1, 1)}});
  }
  const std::map<std::string, std::string> templates{{"3", "<serial>"}, {"4", "<timer>"}, {"8", "<ad>"}};
  for (const auto& [t, text] : templates) {
    cases.push_back({"template, main", in_main({t, {"0"}}), {.head = "<main>", .body = "\n" + text + "\n"}});
    cases.push_back({"template, routine", in_routine({t, {"0"}}),
                     {.functions = "\n" + routine_text + "\n" + text + "\n", .head = "<main>"}});
    cases.push_back({"template, outside main", {{t, {"0"}}}, {.messages = without_code(1, 1)}});
  }
  return cases;
}

std::vector<Case> other_cases() {
  const std::string define = "\nunsigned char c=5;\n";
  const std::string send = "\nES=0;\nSBUF=0x55;\nwhile(TI==0);\nTI=0;\nES=1;\n";
  const B chinese{"20", {"LOOP", "\nuchar code A[2]={97,98};\n", "for_1", "2", "ab"}};
  const std::string chinese_decl = "\nuchar code A[2]={97,98};\n\nint for_1=0;\n";
  const B for_start{"21", {"for(i=0;i<3;i++){", "i", "3"}};
  return {
      {"system initialisation: head is template 1", {main_block}, {.head = "<main>"}},
      {"two system initialisations: the template once", {main_block, main_block}, {.head = "<main>"}},
      {"system initialisation moves into main", {main_block, {"5", {"x=1"}}},
       {.head = "<main>", .body = "\nx=1;\n"}},
      {"define variable before main: a global", {{"2", {"unsigned char", "c", "5"}}},
       {.globals = "\n" + define}},
      {"define variable in main: a local", in_main({"2", {"unsigned char", "c", "5"}}),
       {.head = "<main>", .locals = "\n" + define}},
      {"define variable in a routine: functions area", in_routine({"2", {"unsigned char", "c", "5"}}),
       {.functions = "\n" + routine_text + define, .head = "<main>"}},
      {"set value in main", in_main({"5", {"x=1"}}), {.head = "<main>", .body = "\nx=1;\n"}},
      {"set value in a routine", in_routine({"5", {"x=1"}}),
       {.functions = "\n" + routine_text + "\nx=1;\n", .head = "<main>"}},
      {"set value outside main: nothing", {{"5", {"x=1"}}}, {.messages = without_code(1, 1)}},
      {"A/D value", in_main({"9", {"adv", "3"}}), {.head = "<main>", .body = "\nadv=get_ad(3);\n"}},
      {"A/D value outside main: nothing", {{"9", {"adv", "3"}}}, {.messages = without_code(1, 1)}},
      {"temperature", in_main({"10", {"temp"}}), {.head = "<main>", .body = "\ntemp=get_t();\n"}},
      {"temperature in a routine", in_routine({"10", {"temp"}}),
       {.functions = "\n" + routine_text + "\ntemp=get_t();\n", .head = "<main>"}},
      {"serial send", in_main({"19", {"0x55"}}), {.head = "<main>", .body = send}},
      {"serial send in a routine", in_routine({"19", {"0x55"}}),
       {.functions = "\n" + routine_text + send, .head = "<main>"}},
      {"Chinese text in main: loop in body, array and counter in locals", in_main(chinese),
       {.head = "<main>", .locals = "\n" + chinese_decl, .body = "\nLOOP\n"}},
      {"Chinese text in a routine: array and counter are globals", in_routine(chinese),
       {.globals = "\n" + chinese_decl, .functions = "\n" + routine_text + "\nLOOP\n", .head = "<main>"}},
      {"Chinese text outside main: nothing", {chinese}, {.messages = without_code(1, 1)}},
      {"for start in main", in_main(for_start),
       {.head = "<main>", .locals = "\n\n unsigned int i=0;\n", .body = "\nfor(i=0;i<3;i++){\n"}},
      {"for start in a routine", in_routine(for_start),
       {.globals = "\n\n unsigned int i=0;\n", .functions = "\n" + routine_text + "\nfor(i=0;i<3;i++){\n",
        .head = "<main>"}},
      {"delay", in_main({"23", {"500"}}), {.head = "<main>", .body = "\nzelkor_delay_1ms(500);\n"}},
      {"user code in main", in_main({"24", {"P1=0x55"}}), {.head = "<main>", .body = "\nP1=0x55;\n"}},
      {"user code outside main: functions, no semicolon", {{"24", {"int f(){return 1;}"}}},
       {.functions = "\n\nint f(){return 1;}\n"}},
      {"external routine head before main: mode 2 at once", {routine_head, {"5", {"n++"}}},
       {.functions = "\n" + routine_text + "\nn++;\n"}},
      {"routine end: what follows is outside main",
       {main_block, routine_head, {"27", {"}"}}, {"5", {"n++"}}, {"19", {"1"}}},
       {.functions = "\n" + routine_text + "\n}\n", .head = "<main>", .messages = without_code(4, 5)}},
      {"timer routine end", {main_block, {"28", {"T{", "1"}}, {"29", {"}"}}, {"5", {"n++"}}},
       {.functions = "\n\nT{\n\n}\n", .head = "<main>", .timers = "\ninit_timer0();\n", .messages = without_code(4, 4)}},
      {"timer 0 routine sets its flag", {{"28", {"T{", "1"}}}, {.functions = "\n\nT{\n", .timers = "\ninit_timer0();\n"}},
      {"timer 1 routine sets its flag", {{"28", {"T{", "2"}}}, {.functions = "\n\nT{\n", .timers = "\ninit_timer1();\n"}},
      {"two timer 0 routines: one call", {{"28", {"A", "1"}}, {"29", {"}"}}, {"28", {"B", "1"}}},
       {.functions = "\n\nA\n\n}\n\nB\n", .timers = "\ninit_timer0();\n"}},
      {"both timers: timer 0 first", {{"28", {"A", "2"}}, {"28", {"B", "1"}}},
       {.functions = "\n\nA\n\nB\n", .timers = "\ninit_timer0();\n\ninit_timer1();\n"}},
      {"timer choice other than 1 or 2: no flag", {{"28", {"A", "3"}}, {"28", {"B", " 1"}}},
       {.functions = "\n\nA\n\nB\n"}},
      {"I2C set-up outside main: globals", {{"32", {"sbit SDA=P1^0;"}}}, {.globals = "\n\nsbit SDA=P1^0;\n"}},
      {"I2C set-up in main: globals", in_main({"32", {"S"}}), {.globals = "\n\nS\n", .head = "<main>"}},
      {"I2C set-up in a routine: globals", in_routine({"32", {"S"}}),
       {.globals = "\n\nS\n", .functions = "\n" + routine_text, .head = "<main>"}},
      {"types without a rule add nothing, the next block is read",
       {main_block, {"0", {"a"}}, {"36", {"b"}}, {"99", {"c"}}, {"101", {"d"}}, {"x", {"e"}}, {"", {"f"}},
        {"5", {"g"}}},
       {.head = "<main>", .body = "\ng;\n"}},
      {"type text with blanks reads as its number", in_main({" 5 ", {"x=1"}}),
       {.head = "<main>", .body = "\nx=1;\n"}},
  };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Emission : public ::testing::TestWithParam<Case> {};

TEST_P(Emission, AddsItsTextToTheRightArea) {
  const Case& c = GetParam();
  const auto generated = cg_test::generate(cg_test::project(c.blocks), cg_test::settings(cg_test::marker_templates()));
  ASSERT_TRUE(generated.ok) << generated.messages;
  const Expected& e = c.expected;
  EXPECT_EQ(generated.c_text, cg_test::c_text(e.globals, e.functions, e.head, e.locals, e.timers, e.body))
      << c.what;
  EXPECT_EQ(generated.messages, e.messages);
}

INSTANTIATE_TEST_SUITE_P(Fragments, Emission, ::testing::ValuesIn(fragment_cases()));
INSTANTIATE_TEST_SUITE_P(Others, Emission, ::testing::ValuesIn(other_cases()));

TEST(EmissionTable, HasARuleForEveryBuiltInTypeOnly) {
  for (int type = 1; type <= 35; ++type) {
    EXPECT_NE(codegen::find_emission_rule(type, codegen::Level::project), nullptr) << type;
    EXPECT_NE(codegen::find_emission_rule(type, codegen::Level::sub_program), nullptr) << type;
  }
  for (int type : {0, 36, 100, -1}) EXPECT_EQ(codegen::find_emission_rule(type, codegen::Level::project), nullptr);
}

TEST(EmissionTable, TemplateIsLookedUpByTheTypeTextAsStored) {
  auto templates = cg_test::marker_templates();
  templates["03"] = "<zero-three>";
  const auto generated = cg_test::generate(cg_test::project(in_main({"03", {"0"}})), cg_test::settings(templates));
  EXPECT_EQ(generated.c_text, cg_test::c_text("\n", "\n", "<main>", "\n", "", "\n<zero-three>\n"));
}

TEST(EmissionTable, MissingTemplatesReadAsEmpty) {
  const auto generated = cg_test::generate(cg_test::project(in_main({"9", {"v", "2"}}), "0"), cg_test::settings({}));
  ASSERT_TRUE(generated.ok);
  EXPECT_EQ(generated.c_text, cg_test::c_text("", "", "", "\n", "", "\nv=2);\n"));
}

}  // namespace
