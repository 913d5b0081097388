/*
 * Gathers facts about a whole program from its tokens: registers, bits, chip, float use, functions
 * called and defined, and warnings about byte order. The ProgramReader constructor does all the
 * reading. prescan goes through the tokens in source order and fills the sets; byte_order_warnings
 * then makes a second pass, which needs the finished sets of type and variable names. facts moves
 * the larger results out, so it suits one call per reader, as read_program makes on a temporary.
 */
#include "keil_program.h"

#include "keil_printf.h"

namespace brivale::keil {

// Collects the names declared after the type word at k. An identifier counts only outside brackets
// and initialisers, and only before `,`, `;`, `=` or `[`, which passes over further type words.
// `int a = b, c[2];` gives a and c. The walk ends at the `;`, at a `{` or directive, or at the `)`
// of a list that encloses k.
std::vector<std::string> declared_names(const std::vector<Token>& toks, size_t k) {
  std::vector<std::string> names;
  bool in_initialiser = false;
  int parens = 0;
  for (size_t j = k + 1; j < toks.size(); ++j) {
    const Token& t = toks[j];
    if (!significant(t)) continue;
    if (t.kind == Kind::Directive || t.text == "{" || (parens == 0 && t.text == ";")) return names;
    if (t.text == "(" || t.text == "[") ++parens;
    if (t.text == ")" || t.text == "]") --parens;
    if (parens < 0) return names;  // the end of a parameter list
    if (parens != 0) continue;
    if (t.text == "=") in_initialiser = true;
    if (t.text == ",") in_initialiser = false;
    const std::string next = text_at(toks, next_significant(toks, j + 1));
    if (!in_initialiser && t.kind == Kind::Ident &&
        (next == "," || next == ";" || next == "=" || next == "["))
      names.push_back(t.text);
  }
  return names;
}

namespace {

// Whether token k brings a floating value into the program: a float type, a floating constant
// A string literal with Keil's `%bu`-like conversion: a printf format may hold it.
bool byte_conversion(const Token& t) {
  if (t.kind != Kind::String) return false;
  for (const Conversion& c : conversions(t.text))
    if (c.byte) return true;
  return false;
}

// (`1.5`, `.5`, `2e3`) or a library function that gives one.
bool makes_float(const std::vector<Token>& toks, size_t k) {
  const Token& t = toks[k];
  if (t.kind == Kind::Ident)
    return t.text == "float" || t.text == "double" || t.text == "atof" || t.text == "strtod";
  if (t.kind == Kind::Punct && t.text == "." && k + 1 < toks.size() && toks[k + 1].kind == Kind::Number)
    return k == 0 || toks[k - 1].kind != Kind::Ident;  // `.5`, not a member `s.5`
  if (t.kind != Kind::Number) return false;
  const std::string n = lower(t.text);
  const bool hex = n.rfind("0x", 0) == 0;
  // In a hexadecimal constant `e` is a digit, so 0x1E is an integer and only `p` marks a float.
  return n.find('.') != std::string::npos || (hex ? n.find('p') : n.find('e')) != std::string::npos;
}

class ProgramReader {
 public:
  ProgramReader(const std::vector<Token>& toks, const std::vector<int>& line_at)
      : toks_(toks), line_at_(line_at) {
    // The classic registers go in first, so that a header's address for the same name replaces
    // theirs during prescan.
    classic_registers([&](const std::string& name, int address) { sfrs_[name] = address; });
    prescan();
    byte_order_warnings();
  }

  ProgramFacts facts() {
    ProgramFacts f;
    f.sfrs = std::move(sfrs_);
    f.global_bits = std::move(global_bits_);
    f.chip = chip_;
    f.stdio = wants_putchar_;
    f.own_putchar = user_putchar_;
    f.interrupts = interrupts_;
    f.uses_float = uses_float_;
    f.byte_types = byte_types_;
    f.byte_conversions = byte_conversions_;
    f.calls = std::move(calls_);
    f.defined = std::move(defined_);
    f.byte_order = std::move(dropped_);
    return f;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  size_t next_significant(size_t i) const { return keil::next_significant(toks_, i); }
  std::string text_at(size_t i) const { return keil::text_at(toks_, i); }

  void prescan() {
    int depth = 0, parens = 0;
    for (size_t k = 0; k < toks_.size(); ++k) {
      const Token& t = toks_[k];
      if (t.kind == Kind::Directive) {
        const std::string name = included_name(t.text);
        header_registers(
            name, [&](const std::string& sfr, int address) { sfrs_[sfr] = address; },
            [&](const std::string& bit, int) { global_bits_.insert(bit); });
        const Chip chip = header_chip(name);
        // Of several chips the one with the most code bytes stays. One with a known size also
        // replaces the default 8052 when it has fewer bytes.
        if (chip.code_bytes > chip_.code_bytes || (chip.code_bytes > 0 && chip_.name == "8052"))
          chip_ = chip;
        if (name == "stdio.h") wants_putchar_ = true;
        if (name == "math.h" || name == "float.h") uses_float_ = true;  // their names are floats
        // A directive is a single token in the list, so its text is lexed again to find float
        // constants and `b` formats inside macro bodies.
        const std::vector<Token> words = lex(t.text, false);
        for (size_t w = 0; w < words.size(); ++w) {
          if (makes_float(words, w)) uses_float_ = true;
          if (byte_conversion(words[w])) byte_conversions_ = true;
        }
        if (directive_word(t.text) == "define") type_macro(t.text);
      } else if (t.kind == Kind::Punct) {
        if (t.text == "{") ++depth;
        if (t.text == "}") --depth;
        if (t.text == "(") ++parens;
        if (t.text == ")") --parens;
      }
      // Takes any identifier before `(`, so prototypes, definitions and keywords such as `if` are
      // in the set beside real calls.
      if (t.kind == Kind::Ident && text_at(next_significant(k + 1)) == "(") calls_.insert(t.text);
      if (t.kind == Kind::Ident && t.text == "typedef") type_definition(k);
      if (makes_float(toks_, k)) uses_float_ = true;
      if (byte_conversion(t)) byte_conversions_ = true;
      // A typedef or macro name counts as wide only from its definition on, because the set grows
      // during this same pass. The variables are kept by name for the whole program, without
      // scopes.
      if (t.kind == Kind::Ident && wide_types_.count(t.text))
        for (std::string& name : declared_names(toks_, k)) wide_variables_.insert(std::move(name));
      // depth was raised just above, so 1 means an outermost brace. It may also open a struct or
      // an initialiser; function_body tells these apart.
      if (t.kind == Kind::Punct && t.text == "{" && depth == 1) function_body(k);
      if (t.kind == Kind::Ident && depth == 0) {
        if (t.text == "putchar") user_putchar_ = true;
        if ((t.text == "bit" || t.text == "sbit") && parens == 0)  // not a parameter
          for (std::string& name : declared_names(toks_, k)) global_bits_.insert(std::move(name));
      }
    }
  }

  // Keil keeps the high byte of an int or long first, SDCC the low byte: byte access to such a
  // value gives the bytes the other way round. Warns where the program takes them so.
  void byte_order_warnings() {
    static const std::set<std::string, std::less<>> qualifiers = {
        "unsigned", "signed", "const", "volatile", "code", "data", "idata", "xdata", "pdata"};
    static const char* kOrder = "SDCC按低字节在前存放int、long和float（Keil按高字节在前），逐字节读写得到的字节顺序与Keil相反";
    for (size_t k = 0; k < toks_.size(); ++k) {
      if (toks_[k].text == "union" && toks_[k].kind == Kind::Ident) {
        if (union_mixes_sizes(k))
          dropped_.push_back({line_at_[k], std::string("联合体中多字节成员与单字节成员共用存储：") + kOrder});
        continue;
      }
      if (toks_[k].text != "(" || toks_[k].kind != Kind::Punct) continue;
      // Looks for a byte pointer cast on the address of a wide variable, such as `(unsigned char
      // *)&count`. The type needs at least one byte type name, then `*` and `)`; opening
      // parentheses before the `&` are passed over.
      size_t j = next_significant(k + 1);
      bool byte = false;
      for (; j < toks_.size() && toks_[j].kind == Kind::Ident; j = next_significant(j + 1)) {
        if (byte_types_.count(toks_[j].text)) byte = true;
        else if (!qualifiers.count(toks_[j].text)) break;
      }
      if (!byte || text_at(j) != "*") continue;
      while (text_at(j) == "*") j = next_significant(j + 1);
      if (text_at(j) != ")") continue;
      j = next_significant(j + 1);
      while (text_at(j) == "(") j = next_significant(j + 1);
      if (text_at(j) != "&") continue;
      const std::string name = text_at(next_significant(j + 1));
      if (wide_variables_.count(name))
        dropped_.push_back({line_at_[k], "把多字节变量“" + name + "”的地址当作字节指针：" + kOrder});
    }
  }

  // A union with a multi-byte member beside byte members.
  bool union_mixes_sizes(size_t k) {
    size_t open = next_significant(k + 1);
    // The tag is optional. A mere use such as `union u x;` has no brace here and gives false, so
    // the warning comes at the definition.
    if (toks_.size() > open && toks_[open].kind == Kind::Ident) open = next_significant(open + 1);
    if (text_at(open) != "{") return false;
    bool byte = false, wide = false, member_byte = false, member_wide = false;
    int depth = 0;
    for (size_t j = open; j < toks_.size(); ++j) {
      const std::string& t = toks_[j].text;
      if (toks_[j].kind == Kind::Punct && t == "{") ++depth;
      if (toks_[j].kind == Kind::Punct && t == "}" && --depth == 0) break;
      if (toks_[j].kind == Kind::Ident) {
        member_byte = member_byte || byte_types_.count(t);
        member_wide = member_wide || wide_types_.count(t);
      }
      // In `union { int w; struct { char h, l; } b; }` the `;` after w records a wide member. The
      // one after l is at depth 2 and is ignored, so char still counts when the `;` after b closes
      // the member, and the result is true.
      if (t == ";" && depth == 1) {  // a member of a nested struct of bytes counts as bytes
        byte = byte || member_byte;
        wide = wide || (member_wide && !member_byte);
        member_byte = member_wide = false;
      }
    }
    return byte && wide;
  }

  // A function definition whose body opens at token k: its name, and whether it is an
  // interrupt routine.
  void function_body(size_t k) {
    // Walks backwards from the brace: over words such as `interrupt 1 using 2` to the `)`, then
    // over the parameter list to its `(`, before which the name stands. Other punctuation on the
    // first stretch, like the `=` of `int a[] = {`, shows that this is no function.
    size_t j = k;
    bool isr = false;
    auto previous = [&](size_t from) {
      while (from > 0 && !significant(toks_[from - 1])) --from;
      // Gives the index of the nearest significant token before from, or kNone at the start of the
      // program, which ends both loops.
      return from == 0 ? kNone : from - 1;
    };
    for (j = previous(j); j != kNone && toks_[j].text != ")"; j = previous(j)) {
      if (toks_[j].kind != Kind::Ident && toks_[j].kind != Kind::Number) return;
      if (toks_[j].text == "interrupt") isr = true;
    }
    // This loop starts on the `)` itself, so parens is 1 before the matching `(` brings it back to
    // 0. Nested parentheses of a function pointer parameter are balanced on the way.
    for (int parens = 0; j != kNone; j = previous(j)) {  // a parameter list holds no ; { }
      const std::string& t = toks_[j].text;
      if (t == ";" || t == "{" || t == "}" || toks_[j].kind == Kind::Directive) return;
      if (t == ")") ++parens;
      if (t == "(" && --parens == 0) break;
    }
    const size_t name = j == kNone ? kNone : previous(j);
    if (name == kNone || toks_[name].kind != Kind::Ident) return;
    defined_.insert(toks_[name].text);
    interrupts_ = interrupts_ || isr;
  }

  // `typedef unsigned int uint;`: the new name is a byte or a multi-byte type like its words.
  void type_definition(size_t k) {
    bool byte = false, wide = false;
    size_t j = next_significant(k + 1);
    // Only an unbroken run of identifiers up to `;` defines a type here. `typedef char *str;`
    // stops at the `*` and adds nothing, since a pointer is not a byte.
    for (; j < toks_.size() && toks_[j].kind == Kind::Ident; j = next_significant(j + 1)) {
      byte = byte || byte_types_.count(toks_[j].text);
      wide = wide || wide_types_.count(toks_[j].text);
      const size_t after = next_significant(j + 1);
      // The name must not be the first word after `typedef`, as there would be no type before it.
      if (text_at(after) == ";" && j != next_significant(k + 1)) {
        if (wide) wide_types_.insert(toks_[j].text);
        else if (byte) byte_types_.insert(toks_[j].text);
        return;
      }
    }
  }

  // `#define uchar unsigned char`, as a type name.
  void type_macro(const std::string& line) {
    std::vector<Token> words;
    for (const Token& t : lex(line, false))
      if (t.kind == Kind::Ident) words.push_back(t);
    // The first two words are `define` and the macro's name, so a body needs a third. For `#define
    // uchar unsigned char` the body starts at index 2.
    if (words.size() < 3) return;
    bool byte = false, wide = false;
    for (size_t k = 2; k < words.size(); ++k) {
      // One other identifier in the body rejects the macro: `#define SIZE sizeof(int)` names no
      // type, although it holds int.
      if (!byte_types_.count(words[k].text) && !wide_types_.count(words[k].text) &&
          words[k].text != "unsigned" && words[k].text != "signed")
        return;
      byte = byte || byte_types_.count(words[k].text);
      wide = wide || wide_types_.count(words[k].text);
    }
    if (wide) wide_types_.insert(words[1].text);
    else if (byte) byte_types_.insert(words[1].text);
  }

  const std::vector<Token>& toks_;
  // Holds a line number for each token index, so it must be at least as long as toks_. Both are
  // references, and the caller's vectors must outlive the reader.
  const std::vector<int>& line_at_;
  Registers sfrs_;
  std::set<std::string, std::less<>> global_bits_;
  Chip chip_{"8052", kClassicCodeBytes};
  bool wants_putchar_ = false;
  bool user_putchar_ = false;
  bool interrupts_ = false;
  bool uses_float_ = false;
  bool byte_conversions_ = false;
  std::set<std::string, std::less<>> calls_;
  std::set<std::string, std::less<>> defined_;
  std::vector<Refusal> dropped_;
  // Both sets start with C's own type names and grow in prescan through type_definition and
  // type_macro, so later typedefs can build on earlier ones.
  std::set<std::string, std::less<>> byte_types_{"char"};
  std::set<std::string, std::less<>> wide_types_{"int", "short", "long", "float", "double"};
  std::set<std::string, std::less<>> wide_variables_;
};

}  // namespace

ProgramFacts read_program(const std::vector<Token>& toks, const std::vector<int>& line_at) {
  return ProgramReader(toks, line_at).facts();
}

}  // namespace brivale::keil
