#include "codegen/emission_rules.h"

#include <map>

namespace codegen {
namespace {

Piece lit(const char* text) { return {Piece::literal, text, 0}; }
Piece P(int n) { return {Piece::parameter, "", n}; }
const Piece T{Piece::block_template, "", 0};

using Pieces = std::vector<Piece>;

// The same text into the main body (mode 1) and the functions area (mode 2); nothing in mode 0.
std::vector<Emission> main_or_routine(const Pieces& pieces) {
  return {{in_main, Area::main_body, false, pieces}, {in_routine, Area::functions, false, pieces}};
}

// Second text of types 20 and 21: main locals inside main, globals inside a routine.
std::vector<Emission> declaration(const Pieces& pieces) {
  return {{in_main, Area::main_locals, false, pieces}, {in_routine, Area::globals, false, pieces}};
}

std::vector<Emission> concat(std::vector<Emission> a, const std::vector<Emission>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

EmissionRule plain(int type, std::vector<Emission> emissions) {
  return {type, keep_mode, AfterText::nothing, std::move(emissions)};
}

// Routine heads and ends: the mode changes first, the text goes to the functions area always.
EmissionRule routine_edge(int type, Mode mode, AfterText after = AfterText::nothing) {
  return {type, mode, after, {{in_built_in_modes, Area::functions, false, {lit("\n"), P(1), lit("\n")}}}};
}

const Pieces fragment{lit("\n"), P(1), lit("\n")};
const Pieces template_text{lit("\n"), T, lit("\n")};
const Pieces statement{lit("\n"), P(1), lit(";\n")};
const Pieces for_counter{lit("\n unsigned int "), P(2), lit("="), lit("0"), lit(";\n")};

std::map<int, EmissionRule> project_rules() {
  std::map<int, EmissionRule> rules;
  auto add = [&](EmissionRule rule) { rules.emplace(rule.type, std::move(rule)); };
  for (int type : {6, 7, 11, 12, 13, 14, 15, 16, 17, 18, 22, 25, 30, 31, 33, 34})
    add(plain(type, main_or_routine(fragment)));
  for (int type : {3, 4, 8}) add(plain(type, main_or_routine(template_text)));

  add({1, mode_main, AfterText::nothing, {{in_built_in_modes, Area::main_head, true, {T}}}});
  {
    const Pieces define{lit("\n"), P(1), lit(" "), P(2), lit("="), P(3), lit(";\n")};
    add(plain(2, {{in_main, Area::main_locals, false, define},
                  {in_routine, Area::functions, false, define},
                  {in_outside, Area::globals, false, define}}));
  }
  add(plain(5, main_or_routine(statement)));
  add(plain(9, main_or_routine({lit("\n"), P(1), lit("="), T, P(2), lit(");\n")})));
  add(plain(10, main_or_routine({lit("\n"), P(1), T, lit("\n")})));
  add(plain(19, main_or_routine({lit("\n"), lit("ES=0;\n"), lit("SBUF="), P(1),
                                 lit(";\nwhile(TI==0);\nTI=0;\nES=1;\n")})));
  add(plain(20, concat(main_or_routine(fragment),
                       declaration({P(2), lit("\nint "), P(3), lit("="), lit("0"), lit(";\n")}))));
  add(plain(21, concat(main_or_routine(fragment), declaration(for_counter))));
  add(plain(23, main_or_routine({lit("\nzelkor_delay_1ms("), P(1), lit(");\n")})));
  add(plain(24, concat(main_or_routine(statement),
                       {{in_outside, Area::functions, false, fragment}})));
  add(routine_edge(26, mode_routine));
  add(routine_edge(27, mode_outside_main));
  add(routine_edge(28, mode_routine, AfterText::timer_flag));
  add(routine_edge(29, mode_outside_main));
  add(plain(32, {{in_built_in_modes, Area::globals, false, fragment}}));
  add({35, keep_mode, AfterText::expand_sub_program,
       {{in_main, Area::main_body, false, {lit("\n"), lit("\n")}},
        {in_outside | in_routine, Area::functions, false, {lit("\n"), lit("\n")}}}});
  return rules;
}

// Inside a sub-program file three types differ from the project's rules.
std::map<int, EmissionRule> sub_program_rules(std::map<int, EmissionRule> rules) {
  rules.at(5) = plain(5, main_or_routine(fragment));
  rules.at(21) = plain(21, concat(main_or_routine(fragment),
                                  declaration({lit("\n int "), P(2), lit("="), lit("0"), lit(";\n")})));
  rules.at(24) = plain(24, main_or_routine(statement));
  return rules;
}

}  // namespace

const EmissionRule* find_emission_rule(int type, Level level) {
  static const std::map<int, EmissionRule> project = project_rules();
  static const std::map<int, EmissionRule> sub_program = sub_program_rules(project);
  const auto& rules = level == Level::project ? project : sub_program;
  auto it = rules.find(type);
  return it == rules.end() ? nullptr : &it->second;
}

bool uses_template(const Emission& emission) {
  for (const Piece& piece : emission.pieces)
    if (piece.kind == Piece::block_template) return true;
  return false;
}

std::string emission_text(const Emission& emission, const BlockParameters& p,
                          const std::string& block_template) {
  std::string text;
  for (const Piece& piece : emission.pieces) {
    switch (piece.kind) {
      case Piece::literal: text += piece.text; break;
      case Piece::parameter: text += p[piece.number - 1]; break;
      case Piece::block_template: text += block_template; break;
    }
  }
  return text;
}

}  // namespace codegen
