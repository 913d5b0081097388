#include "keil_dialect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "keil_registers.h"

namespace brivale::keil {
namespace {

// Keil keywords that SDCC spells with two underscores.
const std::map<std::string_view, std::string_view>& keyword_renames() {
  static const std::map<std::string_view, std::string_view> renames = {
      {"code", "__code"},           {"data", "__data"},
      {"idata", "__idata"},         {"xdata", "__xdata"},
      {"pdata", "__pdata"},         {"bit", "__bit"},
      {"sbit", "__sbit"},           {"sfr", "__sfr"},
      {"sfr16", "__sfr16"},         {"using", "__using"},
      {"interrupt", "__interrupt"}, {"reentrant", "__reentrant"},
  };
  return renames;
}

// Keil keywords SDCC has nothing for, and why.
const std::map<std::string_view, const char*>& untranslatable_keywords() {
  static const std::map<std::string_view, const char*> words = {
      {"_task_", "RTX51操作系统的任务函数在SDCC中没有对应形式"},
      {"_priority_", "RTX51操作系统的任务优先级在SDCC中没有对应形式"},
      {"alien", "PL/M-51调用约定在SDCC中没有对应形式"},
  };
  return words;
}

// Memory-model attributes of a function: SDCC has one model for the whole program.
bool model_attribute(std::string_view w) { return w == "small" || w == "large" || w == "compact"; }

std::string hex2(long v) { return hex_byte(v); }

std::string hex4(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%04lX", v);
  return buf;
}

// ---- a small lexer that keeps every byte: joining the tokens gives the input back ----

enum class Kind { Space, Comment, String, Ident, Number, Punct, Directive };

struct Token {
  Kind kind;
  std::string text;
};

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::vector<Token> lex(std::string_view s, bool directives) {
  std::vector<Token> out;
  size_t i = 0;
  bool line_start = true;  // only blanks so far on this line
  while (i < s.size()) {
    const char c = s[i];
    const size_t start = i;
    Kind kind;
    if (directives && line_start && c == '#') {
      // up to the end of the line, following backslash continuations; comments inside stay
      while (i < s.size() && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n')
          i += 2;
        else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          size_t end = s.find("*/", i + 2);
          i = end == std::string_view::npos ? s.size() : end + 2;
        } else
          ++i;
      }
      kind = Kind::Directive;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      while (i < s.size() && std::string_view(" \t\r\n\f\v").find(s[i]) != std::string_view::npos) {
        if (s[i] == '\n') line_start = true;
        ++i;
      }
      out.push_back({Kind::Space, std::string(s.substr(start, i - start))});
      continue;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      kind = Kind::Comment;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      kind = Kind::Comment;
    } else if (c == '"' || c == '\'') {
      ++i;
      while (i < s.size() && s[i] != c && s[i] != '\n') {
        // a GBK trail byte may be a backslash: skip double-byte characters whole
        unsigned char u = static_cast<unsigned char>(s[i]);
        if (u >= 0x81 && u <= 0xFE && i + 1 < s.size())
          i += 2;
        else if (s[i] == '\\' && i + 1 < s.size())
          i += 2;
        else
          ++i;
      }
      if (i < s.size() && s[i] == c) ++i;
      kind = Kind::String;
    } else if (ident_start(c)) {
      while (i < s.size() && ident_char(s[i])) ++i;
      kind = Kind::Ident;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < s.size() && (ident_char(s[i]) || s[i] == '.')) ++i;
      kind = Kind::Number;
    } else {
      unsigned char u = static_cast<unsigned char>(c);
      i += (u >= 0x81 && u <= 0xFE && i + 1 < s.size()) ? 2 : 1;
      kind = Kind::Punct;
    }
    line_start = false;
    out.push_back({kind, std::string(s.substr(start, i - start))});
  }
  return out;
}

bool significant(const Token& t) { return t.kind != Kind::Space && t.kind != Kind::Comment; }

int newline_count(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

std::string newlines_in(const std::vector<Token>& toks, size_t from, size_t to) {
  int n = 0;
  for (size_t k = from; k < to && k < toks.size(); ++k) n += newline_count(toks[k].text);
  return std::string(static_cast<size_t>(n), '\n');
}

std::optional<long> number_value(std::string_view text) {
  std::string t(text);
  while (!t.empty() && (t.back() == 'u' || t.back() == 'U' || t.back() == 'l' || t.back() == 'L'))
    t.pop_back();
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 0);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return v;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t p = 0;
  while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
  return s.substr(p);
}

// The words of a construct on one line, for a message.
std::string construct_text(const std::vector<Token>& toks, size_t from, size_t to) {
  std::string s;
  for (size_t k = from; k < to && k < toks.size(); ++k) {
    if (!significant(toks[k])) {
      if (!s.empty() && s.back() != ' ') s += ' ';
    } else {
      s += toks[k].text;
    }
  }
  s = trim(s);
  if (s.size() > 80) {
    size_t cut = 0;
    while (cut < 76) {
      unsigned char c = static_cast<unsigned char>(s[cut]);
      cut += (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    }
    s = s.substr(0, cut) + "…";
  }
  return s;
}

// Keil's printf takes char arguments with a `b` size ("%bd", "%bx"). SDCC passes a char as
// int unless it is cast to char, and its `b` reads one byte, unsigned. So signed and character
// conversions lose the `b` and take the int; unsigned ones keep it and get their argument cast.
struct Conversion {
  size_t start = 0, end = 0;  // of the `%...` text in the literal
  int arguments = 1;          // `*` widths take one more each
  char kind = 0;
  bool byte = false;
};

std::vector<Conversion> conversions(const std::string& literal) {
  std::vector<Conversion> out;
  for (size_t i = 0; i < literal.size(); ++i) {
    unsigned char u = static_cast<unsigned char>(literal[i]);
    if (u >= 0x81 && u <= 0xFE) {
      ++i;
      continue;
    }
    if (literal[i] == '\\') {
      ++i;
      continue;
    }
    if (literal[i] != '%') continue;
    if (i + 1 < literal.size() && literal[i + 1] == '%') {
      ++i;
      continue;
    }
    Conversion c;
    c.start = i;
    size_t j = i + 1;
    while (j < literal.size() &&
           std::string_view("-+ #0123456789.*").find(literal[j]) != std::string_view::npos) {
      if (literal[j] == '*') ++c.arguments;
      ++j;
    }
    if (j < literal.size() && (literal[j] == 'b' || literal[j] == 'B')) {
      c.byte = true;
      ++j;
    }
    while (j < literal.size() &&
           std::string_view("hlLjzt").find(literal[j]) != std::string_view::npos)
      ++j;
    if (j >= literal.size()) break;
    c.kind = literal[j];
    c.end = j + 1;
    out.push_back(c);
    i = j;
  }
  return out;
}

// Pragmas SDCC itself knows (written by programs made for SDCC, or Keil's with the same meaning).
bool sdcc_pragma(const std::string& lower_text) {
  static const std::set<std::string, std::less<>> names = {"save",
                                                           "restore",
                                                           "callee_saves",
                                                           "exclude",
                                                           "less_pedantic",
                                                           "disable_warning",
                                                           "nogcse",
                                                           "noinduction",
                                                           "noinvariant",
                                                           "noiv",
                                                           "nojtbound",
                                                           "noloopreverse",
                                                           "nooverlay",
                                                           "stackauto",
                                                           "opt_code_speed",
                                                           "opt_code_size",
                                                           "opt_code_balanced",
                                                           "std_sdcc89",
                                                           "std_c89",
                                                           "std_sdcc99",
                                                           "std_c99",
                                                           "std_sdcc11",
                                                           "std_c11",
                                                           "std_sdcc2x",
                                                           "std_c2x",
                                                           "codeseg",
                                                           "constseg",
                                                           "preproc_asm",
                                                           "sdcc_hash",
                                                           "once",
                                                           "asm",
                                                           "endasm",
                                                           "disable"};
  size_t end = 0;
  while (end < lower_text.size() && ident_char(lower_text[end])) ++end;
  return names.count(lower_text.substr(0, end)) > 0;
}

bool signed_or_char(char kind) { return kind == 'd' || kind == 'i' || kind == 'c'; }

std::string sdcc_format(const std::string& literal) {
  std::string out;
  size_t from = 0;
  for (const Conversion& c : conversions(literal)) {
    if (!c.byte || !signed_or_char(c.kind)) continue;
    std::string conversion = literal.substr(c.start, c.end - c.start);
    conversion.erase(conversion.find_first_of("bB"), 1);
    out += literal.substr(from, c.start - from) + conversion;
    from = c.end;
  }
  return out + literal.substr(from);
}

// The UART functions of Keil's library that a program uses without writing its own, as Keil's
// behave: putchar waits until the UART has sent the previous byte (the program sets TI first)
// and sends a line feed as CR LF; _getkey waits for a received byte; getchar echoes it.
constexpr const char* kSerialRegisters =
    "__sfr __at (0x99) __brivale_SBUF;__sbit __at (0x99) __brivale_TI;"
    "__sbit __at (0x98) __brivale_RI;\n";
constexpr const char* kPutchar =
    "int putchar(int c){if(c=='\\n'){while(!__brivale_TI);__brivale_TI=0;__brivale_SBUF=0x0D;}"
    "while(!__brivale_TI);__brivale_TI=0;__brivale_SBUF=(unsigned char)c;return c;}\n";
constexpr const char* kGetkey =
    "char _getkey(void){char c;while(!__brivale_RI);c=__brivale_SBUF;__brivale_RI=0;return c;}\n";
constexpr const char* kGetchar =
    "int putchar(int c);char _getkey(void);\n"
    "int getchar(void){char c=_getkey();putchar(c);return c;}\n";
// Keil's gets(s, n): through getchar, up to the line feed (not kept) or n-1 characters, then the
// terminating zero. SDCC's gets takes no size.
constexpr const char* kGetsPrototype = "char *__brivale_gets(char *s,int n);";
constexpr const char* kGets =
    "int getchar(void);\n"
    "char *__brivale_gets(char *s,int n){int i=0;char c;if(n<1)return s;"
    "while(i<n-1){c=getchar();if(c=='\\n')break;s[i++]=c;}s[i]=0;return s;}\n";

// Keeps SDCC's bit variables above the bdata bytes, which lie at the bottom of the bit area.
constexpr const char* kBdataGuard = "__bit __brivale_bdata_guard;\n";

// Marks an assembly line from a `#pragma asm` block with its C line; a comment to the assembler.
constexpr std::string_view kAsmMark = ";@C";

// A51 writes a number's base after its digits (0FFH, 1010B, 17Q, 99D); SDCC's assembler takes
// the C forms. The value of one such number, or nothing when w is not one.
std::optional<long> a51_number(const std::string& w) {
  if (w.size() < 2 || !std::isdigit(static_cast<unsigned char>(w[0]))) return std::nullopt;
  const char suffix = static_cast<char>(std::toupper(static_cast<unsigned char>(w.back())));
  const std::string digits = w.substr(0, w.size() - 1);
  int base = 0;
  if (suffix == 'H') base = 16;
  else if (suffix == 'B') base = 2;
  else if (suffix == 'O' || suffix == 'Q') base = 8;
  else if (suffix == 'D') base = 10;
  if (base == 0 || digits.size() > 8) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(digits.c_str(), &end, base);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return v;
}

// One line of `#pragma asm` with A51's numbers in C form and `$` as `.`; comments and quoted
// text unchanged.
std::string a51_line(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == ';') return out + line.substr(i);
    if (c == '\'' || c == '"') {
      const size_t close = line.find(c, i + 1);
      const size_t end = close == std::string::npos ? line.size() : close + 1;
      out += line.substr(i, end - i);
      i = end;
      continue;
    }
    if (ident_char(c)) {
      size_t end = i;
      while (end < line.size() && ident_char(line[end])) ++end;
      const std::string w = line.substr(i, end - i);
      const std::optional<long> v = a51_number(w);
      out += v ? "0x" + [&] {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%lX", *v);
        return std::string(buf);
      }() : w;
      i = end;
      continue;
    }
    // A51's `$` for the current address, not the end of a local label such as 00001$
    out += c == '$' && (i == 0 || !ident_char(line[i - 1])) ? '.' : c;
    ++i;
  }
  return out;
}

std::string testbit_helper(const std::string& name) {
  return "static __bit __brivale_testbit_" + name + "(void) __naked{__asm__(\"\\tjbc\\t_" + name +
         ",00001$\\n\\tclr\\tc\\n\\tret\\n00001$:\\n\\tsetb\\tc\\n\\tret\");}";
}

// A constant expression of the register declarations, over tokens whose macros are expanded:
// numbers, register names and C's integer operators.
class ConstantExpression {
 public:
  ConstantExpression(const std::vector<std::string>& t,
                     const std::map<std::string, int, std::less<>>& sfrs)
      : t_(t), sfrs_(sfrs) {}

  std::optional<long> value() {
    if (t_.empty()) {
      why_ = "缺少地址";
      return std::nullopt;
    }
    std::optional<long> v = binary(0);
    if (v && p_ != t_.size()) {
      why_ = "“" + t_[p_] + "”不能出现在常量地址中";
      return std::nullopt;
    }
    return v;
  }
  const std::string& why() const { return why_; }

 private:
  // levels: | ^ & shifts additive multiplicative
  static constexpr int kLevels = 6;

  bool at(std::string_view s) const { return p_ < t_.size() && t_[p_] == s; }

  std::optional<std::string> op_at(int level) const {
    static const std::vector<std::vector<std::string_view>> ops = {
        {"|"}, {"^"}, {"&"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    for (std::string_view op : ops[static_cast<size_t>(level)]) {  // `<<` arrives as `<` `<`
      if (op.size() == 1 && at(op) &&
          !(p_ + 1 < t_.size() && t_[p_ + 1] == op && (op == "|" || op == "&")))
        return std::string(op);
      if (op.size() == 2 && p_ + 1 < t_.size() && t_[p_] == op.substr(0, 1) &&
          t_[p_ + 1] == op.substr(1))
        return std::string(op);
    }
    return std::nullopt;
  }

  // Values stay far below what overflows; anything that would is no address.
  static std::optional<long> apply(const std::string& op, long a, long b) {
    constexpr long kLimit = 1L << 40;
    long r = 0;
    if (op == "|")
      r = a | b;
    else if (op == "^")
      r = a ^ b;
    else if (op == "&")
      r = a & b;
    else if (op == "<<")
      r = a << b;
    else if (op == ">>")
      r = a >> b;
    else if (op == "+")
      r = a + b;
    else if (op == "-")
      r = a - b;
    else if (op == "*") {
      if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    } else if (op == "/")
      r = a / b;
    else
      r = a % b;
    if (r > kLimit || r < -kLimit) return std::nullopt;
    return r;
  }

  std::optional<long> binary(int level) {
    if (level == kLevels) return unary();
    std::optional<long> left = binary(level + 1);
    while (left) {
      std::optional<std::string> op = op_at(level);
      if (!op) break;
      p_ += op->size();
      std::optional<long> right = binary(level + 1);
      if (!right) return std::nullopt;
      long a = *left, b = *right;
      if ((*op == "/" || *op == "%") && b == 0) {
        why_ = "地址表达式中除以零";
        return std::nullopt;
      }
      if ((*op == "<<" || *op == ">>") && (b < 0 || b > 31)) {
        why_ = "地址表达式的移位数超出范围";
        return std::nullopt;
      }
      std::optional<long> r = apply(*op, a, b);
      if (!r) {
        why_ = "地址表达式的值超出范围";
        return std::nullopt;
      }
      left = r;
    }
    return left;
  }

  // Each operator sign and bracket takes stack; ten thousand brackets ended the program.
  static constexpr int kNesting = 100;

  std::optional<long> unary() {
    if (at("-") || at("+") || at("~") || at("(")) {
      if (nesting_ == kNesting) {
        why_ = "地址表达式嵌套过深";
        return std::nullopt;
      }
      ++nesting_;
      std::optional<long> v = nested();
      --nesting_;
      return v;
    }
    return operand();
  }

  // A sign or a bracketed expression: one level deeper.
  std::optional<long> nested() {
    const std::string op = t_[p_++];
    if (op == "(") {
      std::optional<long> v = binary(0);
      if (!v) return v;
      if (!at(")")) {
        why_ = "地址表达式的括号不配对";
        return std::nullopt;
      }
      ++p_;
      return v;
    }
    std::optional<long> v = unary();
    if (!v) return v;
    return op == "-" ? -*v : op == "~" ? ~*v : *v;
  }

  std::optional<long> operand() {
    if (p_ >= t_.size()) {
      why_ = "地址表达式不完整";
      return std::nullopt;
    }
    const std::string& w = t_[p_++];
    if (std::isdigit(static_cast<unsigned char>(w[0]))) {
      std::optional<long> v = number_value(w);
      if (!v || *v > (1L << 32)) {
        why_ = "“" + w + "”不是地址";
        return std::nullopt;
      }
      return v;
    }
    auto it = sfrs_.find(w);
    if (it != sfrs_.end()) return it->second;
    why_ = ident_start(w[0]) ? w + "不是已知的特殊功能寄存器或常量"
                             : "“" + w + "”不能出现在常量地址中";
    return std::nullopt;
  }

  const std::vector<std::string>& t_;
  const std::map<std::string, int, std::less<>>& sfrs_;
  size_t p_ = 0;
  int nesting_ = 0;
  std::string why_;
};

std::string directive_word(const std::string& line, size_t* end = nullptr) {
  size_t p = line.find_first_not_of(" \t", 1);
  if (p == std::string::npos) return {};
  size_t e = p;
  while (e < line.size() && ident_char(line[e])) ++e;
  if (end) *end = e;
  return line.substr(p, e - p);
}

// The lower-case name in `#include <NAME>` or `#include "NAME"`, or empty.
std::string included_name(const std::string& line, size_t* open = nullptr,
                          size_t* close = nullptr) {
  size_t word_end = 0;
  if (directive_word(line, &word_end) != "include") return {};
  size_t o = line.find_first_of("<\"", word_end);
  if (o == std::string::npos) return {};
  size_t c = line.find(line[o] == '<' ? '>' : '"', o + 1);
  if (c == std::string::npos) return {};
  if (open) *open = o;
  if (close) *close = c;
  return lower(line.substr(o + 1, c - o - 1));
}

std::string pragma_text(const std::string& line) {
  size_t word_end = 0;
  if (directive_word(line, &word_end) != "pragma") return {};
  return lower(trim(line.substr(word_end)));
}

class Translator {
 public:
  explicit Translator(std::string_view text) : toks_(lex(text, true)) {
    line_at_.resize(toks_.size() + 1);
    int line = 1;
    for (size_t k = 0; k < toks_.size(); ++k) {
      line_at_[k] = line;
      line += newline_count(toks_[k].text);
    }
    line_at_[toks_.size()] = line;
    classic_registers([&](const std::string& name, int address) { sfrs_[name] = address; });
    prescan();
    byte_order_warnings();
  }

  Translation run() {
    for (size_t i = 0; i < toks_.size();) {
      const Token& t = toks_[i];
      if (in_asm_) {
        if (t.kind != Kind::Directive || pragma_text(t.text) != "endasm") {
          asm_raw_ += t.text;
          ++i;
          continue;
        }
        flush_asm();
      }
      if (t.kind == Kind::Directive) {
        directive(i);
        ++i;
        decl_start_ = out_.size();
        decl_special_ = false;
        continue;
      }
      if (auto r = replace_at_.find(i); r != replace_at_.end()) {
        emit(r->second, Kind::Ident);
        ++i;
        continue;
      }
      if (cast_close_.count(i)) emit(")");
      if (cast_open_.count(i)) emit("(char)(");
      // helpers go before the first declaration that is compiled whatever is defined
      if (significant(t) && depth_ == 0 &&
          (first_construct_ == kNone || (!construct_unconditional_ && cond_depth_ == 0))) {
        first_construct_ = out_.size();
        construct_unconditional_ = cond_depth_ == 0;
      }
      if (t.kind == Kind::Ident) {
        i = identifier(i);
      } else if (t.kind == Kind::String && format_at_.count(i)) {
        emit(sdcc_format(t.text), Kind::String);
        ++i;
      } else if (t.kind == Kind::Punct) {
        punct(i);
        ++i;
      } else {
        emit(t.text, t.kind);
        ++i;
      }
    }
    if (in_asm_) flush_asm();
    if (pending_critical_)
      refuse(critical_line_, "“#pragma disable”后面没有函数定义，无法让函数在关中断下运行");

    std::string helpers;
    for (const std::string& name : testbits_) helpers += testbit_helper(name);
    if (sized_gets_) helpers += kGetsPrototype;
    const bool getchar_needed = (calls_.count("getchar") || sized_gets_) && !defined_.count("getchar");
    const bool getkey_needed = (getchar_needed || calls_.count("_getkey")) && !defined_.count("_getkey");
    if (getkey_needed && calls_.count("_getkey")) helpers += "char _getkey(void);";
    if (!helpers.empty()) {
      size_t at = first_construct_ == kNone ? out_.size() : first_construct_;
      out_.insert(out_.begin() + static_cast<long>(at), Token{Kind::Punct, helpers});
    }
    Translation result;
    for (const Token& t : out_) result.text += t.text;
    const bool putchar_needed = (wants_putchar_ || getchar_needed) && !user_putchar_;
    std::string library;
    if (putchar_needed) library += kPutchar;
    if (getkey_needed) library += kGetkey;
    if (getchar_needed) library += kGetchar;
    if (sized_gets_) library += kGets;
    if (!library.empty()) library = kSerialRegisters + library;
    if (bdata_next_ > 0x20) library += kBdataGuard;
    if (!library.empty()) {
      if (!result.text.empty() && result.text.back() != '\n') result.text += "\n";
      result.text += library;
    }
    result.refusals = std::move(refusals_);
    result.dropped = std::move(dropped_);
    std::stable_sort(result.dropped.begin(), result.dropped.end(),
                     [](const Refusal& a, const Refusal& b) { return a.line < b.line; });
    result.bdata_bytes = bdata_next_ - 0x20;
    result.chip = chip_.name;
    result.code_bytes = chip_.code_bytes;
    // a format that is not written at the call may print a float wherever the program has one
    result.float_printf = float_printf_ || (format_elsewhere_ && uses_float_);
    result.interrupts = interrupts_;
    return result;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Bdata {
    int address;
    int size;
  };

  void emit(std::string text, Kind kind = Kind::Punct) { out_.push_back({kind, std::move(text)}); }

  void refuse(int line, const std::string& why) { refusals_.push_back({line, why}); }

  size_t next_significant(size_t i) const {
    while (i < toks_.size() && !significant(toks_[i])) ++i;
    return i;
  }

  std::string text_at(size_t i) const { return i < toks_.size() ? toks_[i].text : std::string(); }

  // ---- what is known before translating: registers of the included headers, bit variables
  // declared at file level, and whether the program writes its own putchar ----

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
        if (chip.code_bytes > chip_.code_bytes || (chip.code_bytes > 0 && chip_.name == "8052"))
          chip_ = chip;
        if (name == "stdio.h") wants_putchar_ = true;
        for (const Token& w : lex(t.text, false))
          if (w.kind == Kind::Ident && (w.text == "float" || w.text == "double")) uses_float_ = true;
        if (directive_word(t.text) == "define") type_macro(t.text);
      } else if (t.kind == Kind::Punct) {
        if (t.text == "{") ++depth;
        if (t.text == "}") --depth;
        if (t.text == "(") ++parens;
        if (t.text == ")") --parens;
      }
      if (t.kind == Kind::Ident && text_at(next_significant(k + 1)) == "(") calls_.insert(t.text);
      if (t.kind == Kind::Ident && t.text == "typedef") type_definition(k);
      if (t.kind == Kind::Ident && (t.text == "float" || t.text == "double")) uses_float_ = true;
      if (t.kind == Kind::Ident && wide_types_.count(t.text))
        for (std::string& name : declared_names(k)) wide_variables_.insert(std::move(name));
      if (t.kind == Kind::Punct && t.text == "{" && depth == 1) function_body(k);
      if (t.kind == Kind::Ident && depth == 0) {
        if (t.text == "putchar") user_putchar_ = true;
        if ((t.text == "bit" || t.text == "sbit") && parens == 0)  // not a parameter
          for (std::string& name : declared_names(k)) global_bits_.insert(std::move(name));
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
    size_t j = k;
    bool isr = false;
    auto previous = [&](size_t from) {
      while (from > 0 && !significant(toks_[from - 1])) --from;
      return from == 0 ? kNone : from - 1;
    };
    for (j = previous(j); j != kNone && toks_[j].text != ")"; j = previous(j)) {
      if (toks_[j].kind != Kind::Ident && toks_[j].kind != Kind::Number) return;
      if (toks_[j].text == "interrupt") isr = true;
    }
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
    for (; j < toks_.size() && toks_[j].kind == Kind::Ident; j = next_significant(j + 1)) {
      byte = byte || byte_types_.count(toks_[j].text);
      wide = wide || wide_types_.count(toks_[j].text);
      const size_t after = next_significant(j + 1);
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
    if (words.size() < 3) return;
    bool byte = false, wide = false;
    for (size_t k = 2; k < words.size(); ++k) {
      if (!byte_types_.count(words[k].text) && !wide_types_.count(words[k].text) &&
          words[k].text != "unsigned" && words[k].text != "signed")
        return;
      byte = byte || byte_types_.count(words[k].text);
      wide = wide || wide_types_.count(words[k].text);
    }
    if (wide) wide_types_.insert(words[1].text);
    else if (byte) byte_types_.insert(words[1].text);
  }

  // The names a declaration starting at token k declares.
  std::vector<std::string> declared_names(size_t k) const {
    std::vector<std::string> names;
    bool in_initialiser = false;
    int parens = 0;
    for (size_t j = k + 1; j < toks_.size(); ++j) {
      const Token& t = toks_[j];
      if (!significant(t)) continue;
      if (t.kind == Kind::Directive || t.text == "{" || (parens == 0 && t.text == ";")) return names;
      if (t.text == "(" || t.text == "[") ++parens;
      if (t.text == ")" || t.text == "]") --parens;
      if (parens < 0) return names;  // the end of a parameter list
      if (parens != 0) continue;
      if (t.text == "=") in_initialiser = true;
      if (t.text == ",") in_initialiser = false;
      const std::string next = text_at(next_significant(j + 1));
      if (!in_initialiser && t.kind == Kind::Ident &&
          (next == "," || next == ";" || next == "=" || next == "["))
        names.push_back(t.text);
    }
    return names;
  }

  // ---- object-like macros, for register declarations written through them ----

  // Names that macro bodies may bring into one expansion. Macros naming several others each
  // multiply: sixteen lines of three names made billions of tokens. A register address written
  // through macros needs a few.
  static constexpr int kExpansionSteps = 1000;
  static constexpr const char* kExpansionTooLong = "宏展开后过长";

  // The tokens with their macros expanded; nullopt when that takes more than kExpansionSteps.
  std::optional<std::vector<std::string>> expand(const std::vector<std::string>& in) {
    std::vector<std::string> out;
    int steps = kExpansionSteps;
    if (!expand_into(in, 0, steps, out)) return std::nullopt;
    return out;
  }

  bool expand_into(const std::vector<std::string>& in, int depth, int& steps, std::vector<std::string>& out) {
    for (const std::string& w : in) {
      if (depth > 0 && --steps < 0) return false;
      auto it = macros_.find(w);
      if (depth < 16 && it != macros_.end() && !expanding_.count(w)) {
        expanding_.insert(w);
        const bool whole = expand_into(it->second, depth + 1, steps, out);
        expanding_.erase(w);
        if (!whole) return false;
      } else {
        out.push_back(w);
      }
    }
    return true;
  }

  // A constant of a declaration, its macros expanded.
  std::optional<long> evaluate_expanded(const std::vector<std::string>& t, std::string& why) {
    std::optional<std::vector<std::string>> e = expand(t);
    if (!e) {
      why = kExpansionTooLong;
      return std::nullopt;
    }
    return evaluate(*e, why);
  }

  void define(const std::string& line) {
    size_t word_end = 0;
    directive_word(line, &word_end);
    size_t p = line.find_first_not_of(" \t", word_end);
    if (p == std::string::npos || !ident_start(line[p])) return;
    size_t e = p;
    while (e < line.size() && ident_char(line[e])) ++e;
    const std::string name = line.substr(p, e - p);
    if (e < line.size() && line[e] == '(') {  // a macro with parameters: not a register name
      macros_.erase(name);
      name_expansions_.clear();
      return;
    }
    std::vector<std::string> body;
    for (const Token& t : lex(line.substr(e), false))
      if (significant(t) && t.text != "\\") body.push_back(t.text);
    macros_[name] = body;
    name_expansions_.clear();
  }

  // ---- directives ----

  void directive(size_t i) {
    const std::string& line = toks_[i].text;
    const std::string word = directive_word(line);
    if (word == "include") {
      size_t open = 0, close = 0;
      const std::string name = included_name(line, &open, &close);
      emit(own_header(name) ? "#include <" + name + ">" + line.substr(close + 1) : line);
      return;
    }
    if (word == "define") define(line);
    if (word == "undef") {
      std::vector<Token> w = lex(line.substr(line.find("undef") + 5), false);
      for (const Token& t : w)
        if (t.kind == Kind::Ident) {
          macros_.erase(t.text);
          name_expansions_.clear();
          break;
        }
    }
    if (word == "if" || word == "ifdef" || word == "ifndef") ++cond_depth_;
    if (word == "endif") --cond_depth_;
    if (word == "pragma") {
      const std::string what = pragma_text(line);
      if (what == "asm") {
        emit("__asm");
        in_asm_ = true;
        asm_raw_.clear();
        asm_line_ = line_at_[i];
        return;
      }
      if (what == "endasm") {
        emit("__endasm;");
        return;
      }
      if (what == "disable") {
        pending_critical_ = true;
        critical_line_ = line_at_[i];
        emit(std::string(static_cast<size_t>(newline_count(line)), '\n'));
        return;
      }
      if (!sdcc_pragma(what) && !what.empty()) {
        dropped_.push_back({line_at_[i], "“" + construct_text(lex(line, false), 0, kNone) +
                                             "”在SDCC中没有对应形式，已忽略"});
        emit(std::string(static_cast<size_t>(newline_count(line)), '\n'));
        return;
      }
      // Keil writes them in capitals; SDCC knows only the small letters
      size_t word_end = 0;
      directive_word(line, &word_end);
      size_t w = line.find_first_not_of(" \t", word_end);
      std::string fixed = line;
      for (size_t k = w; k < fixed.size() && ident_char(fixed[k]); ++k)
        fixed[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(fixed[k])));
      emit(fixed);
      return;
    }
    emit(translate_fragment(line));
  }

  // Keyword renames and atomic bit tests inside a directive (a macro body).
  std::string translate_fragment(const std::string& text) {
    std::vector<Token> t = lex(text, false);
    std::string out;
    for (size_t k = 0; k < t.size(); ++k) {
      if (t[k].kind != Kind::Ident) {
        out += t[k].text;
        continue;
      }
      if (t[k].text == "_testbit_") {
        size_t open = k + 1, arg, close;
        while (open < t.size() && !significant(t[open])) ++open;
        arg = open + 1;
        while (arg < t.size() && !significant(t[arg])) ++arg;
        close = arg + 1;
        while (close < t.size() && !significant(t[close])) ++close;
        if (close < t.size() && t[open].text == "(" && t[arg].kind == Kind::Ident &&
            t[close].text == ")") {
          std::string bit = bit_name(t[arg].text);
          if (!bit.empty()) {
            out += "__brivale_testbit_" + bit + "()";
            testbits_.insert(bit);
            k = close;
            continue;
          }
        }
      }
      if (!bit_name(t[k].text).empty()) {
        const size_t before = out.find_last_not_of(" \t");
        if (before != std::string::npos && out[before] == '~') out[before] = '!';  // as outside
      }
      auto it = keyword_renames().find(t[k].text);
      out += it != keyword_renames().end() ? std::string(it->second) : t[k].text;
    }
    return out;
  }

  // `#pragma asm` lines go to the assembler as written, each marked with its C line.
  void flush_asm() {
    in_asm_ = false;
    std::string marked;
    int line = asm_line_;
    size_t start = 0;
    while (start <= asm_raw_.size()) {
      size_t nl = asm_raw_.find('\n', start);
      std::string seg =
          asm_raw_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      std::string cr;
      if (!seg.empty() && seg.back() == '\r') {
        seg.pop_back();
        cr = "\r";
      }
      if (!trim(seg).empty()) seg = a51_line(seg) + " " + std::string(kAsmMark) + std::to_string(line);
      marked += seg + cr;
      if (nl == std::string::npos) break;
      marked += '\n';
      ++line;
      start = nl + 1;
    }
    emit(marked, Kind::Space);
    asm_raw_.clear();
  }

  // ---- identifiers ----

  // The one name that name expands to, or empty.
  std::string single_name(const std::string& name) {
    auto it = name_expansions_.find(name);
    if (it == name_expansions_.end()) it = name_expansions_.emplace(name, expand({name})).first;
    const std::optional<std::vector<std::string>>& e = it->second;
    return e && e->size() == 1 ? e->front() : std::string();
  }

  // The global bit a name stands for (through macros), or empty.
  std::string bit_name(const std::string& name) {
    std::string e = single_name(name);
    return global_bits_.count(e) ? e : std::string();
  }

  bool local_bit(const std::string& name) {
    const std::string e = single_name(name);
    return !e.empty() && std::any_of(local_bits_.begin(), local_bits_.end(), [&](const auto& b) { return b.first == e; });
  }

  size_t identifier(size_t i) {
    const std::string& w = toks_[i].text;
    if (w == "sbit" || w == "sfr" || w == "sfr16") {
      size_t next = declaration(i);
      decl_start_ = out_.size();
      decl_special_ = false;
      return next;
    }
    if (w == "_at_" || w == "bdata") {
      emit(w, Kind::Ident);
      decl_special_ = true;
      return i + 1;
    }
    auto bad = untranslatable_keywords().find(w);
    if (bad != untranslatable_keywords().end()) {
      refuse(line_at_[i], "无法翻译“" + w + "”：" + bad->second);
      emit(w, Kind::Ident);
      return i + 1;
    }
    if (model_attribute(w) && after_function_declarator() && attribute_follows(i + 1))
      return i + 1;  // one memory model for the whole program: SDCC's
    if (w == "code" && previous_output() == "(" && text_at(next_significant(i + 1)) == "*")
      return i + 1;  // `void (code *fp)(void)`: every function is in code memory
    if (w == "_testbit_") {
      size_t open = next_significant(i + 1), arg = next_significant(open + 1),
             close = next_significant(arg + 1);
      if (text_at(open) == "(" && arg < toks_.size() && toks_[arg].kind == Kind::Ident &&
          text_at(close) == ")") {
        std::string bit = bit_name(toks_[arg].text);
        if (!bit.empty()) {
          emit("__brivale_testbit_" + bit + "()" + newlines_in(toks_, i, close + 1), Kind::Ident);
          testbits_.insert(bit);
          return close + 1;
        }
      }
    }
    if (w == "bit" && depth_ > 0)
      for (std::string& name : declared_names(i)) local_bits_.push_back({std::move(name), depth_});
    if (w == "bit" && depth_ == 0) {  // a parameter: a local bit of the body that may follow
      const size_t name = next_significant(i + 1);
      const std::string after = text_at(next_significant(name + 1));
      if (name < toks_.size() && toks_[name].kind == Kind::Ident && (after == "," || after == ")"))
        bit_parameters_.push_back(toks_[name].text);
    }
    if (!bit_name(w).empty() || local_bit(w)) complement_as_not();
    if (w == "printf" || w == "sprintf") mark_format(i, w == "sprintf");
    if ((w == "scanf" || w == "sscanf") && !defined_.count(w) &&
        text_at(next_significant(i + 1)) == "(")
      refuse(line_at_[i], "无法翻译“" + w +
                              "”：SDCC的库中没有这个函数。请用getchar()逐个读入字符，再自己换算成数值");
    if (w == "putchar" && depth_ == 0 && text_at(next_significant(i + 1)) == "(") keil_putchar(i);
    if (w == "gets" && !defined_.count(w) && argument_count(i) == 2) {
      sized_gets_ = true;
      emit("__brivale_gets", Kind::Ident);
      return i + 1;
    }
    auto it = keyword_renames().find(w);
    emit(it != keyword_renames().end() ? std::string(it->second) : w, Kind::Ident);
    return i + 1;
  }

  static bool char_word(const std::string& w) {
    return w == "char" || w == "signed" || w == "unsigned";
  }

  // Keil's putchar takes and gives char; SDCC's stdio.h says int. A program's own putchar in
  // Keil's form gets SDCC's types, which carry the same values.
  void keil_putchar(size_t i) {
    std::vector<size_t> result;
    for (size_t k = decl_start_; k < out_.size(); ++k) {
      if (!significant(out_[k]) || out_[k].text.empty()) continue;
      if (char_word(out_[k].text))
        result.push_back(k);
      else if (out_[k].text != "static" && out_[k].text != "extern")
        return;
    }
    std::vector<size_t> parameter;
    size_t k = next_significant(next_significant(i + 1) + 1);
    for (; k < toks_.size() && toks_[k].text != ")"; k = next_significant(k + 1)) {
      if (char_word(toks_[k].text))
        parameter.push_back(k);
      else if (toks_[k].kind != Kind::Ident || text_at(next_significant(k + 1)) != ")")
        return;
    }
    if (result.empty() || parameter.empty()) return;
    for (size_t n = 0; n < result.size(); ++n) out_[result[n]].text = n == 0 ? "int" : "";
    for (size_t n = 0; n < parameter.size(); ++n) replace_at_[parameter[n]] = n == 0 ? "int" : "";
  }

  // The number of arguments of the call whose name is at token i; -1 when it is no call.
  int argument_count(size_t i) const {
    size_t k = next_significant(i + 1);
    if (text_at(k) != "(") return -1;
    int count = 0, parens = 0;
    for (k = next_significant(k + 1); k < toks_.size(); k = next_significant(k + 1)) {
      const std::string& s = toks_[k].text;
      if (toks_[k].kind == Kind::Directive || s == ";" || s == "{" || s == "}") return -1;
      if (parens == 0 && s == ")") return count;
      if (count == 0) count = 1;
      if (s == "(" || s == "[") ++parens;
      if (s == ")" || s == "]") --parens;
      if (parens == 0 && s == ",") ++count;
    }
    return -1;
  }

  void mark_format(size_t i, bool second_argument) {
    size_t open = next_significant(i + 1);
    if (text_at(open) != "(") return;
    size_t a = next_significant(open + 1);
    if (second_argument) {
      int parens = 0;
      for (; a < toks_.size(); ++a) {
        const std::string& s = toks_[a].text;
        if (s == "(" || s == "[") ++parens;
        if (s == ")" || s == "]") --parens;
        if (parens < 0 || toks_[a].kind == Kind::Directive || s == ";") return;
        if (parens == 0 && s == ",") break;
      }
      a = next_significant(a + 1);
    }
    std::vector<Conversion> convs;
    if (a < toks_.size() && toks_[a].kind != Kind::String) format_elsewhere_ = true;
    while (a < toks_.size() && toks_[a].kind == Kind::String) {
      format_at_.insert(a);
      for (const Conversion& c : conversions(toks_[a].text)) convs.push_back(c);
      a = next_significant(a + 1);
    }
    // the arguments after the format, by their first token and the token after them
    std::vector<std::pair<size_t, size_t>> args;
    int parens = 0;
    size_t first = kNone;
    for (size_t k = a; k < toks_.size(); ++k) {
      const std::string& s = toks_[k].text;
      if (toks_[k].kind == Kind::Directive || s == ";") return;
      if (parens == 0 && (s == "," || s == ")")) {
        if (first != kNone) args.push_back({first, k});
        first = kNone;
        if (s == ")") break;
        continue;
      }
      if (s == "(" || s == "[") ++parens;
      if (s == ")" || s == "]") --parens;
      if (first == kNone && significant(toks_[k])) first = k;
    }
    for (const Conversion& c : convs) {
      const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c.kind)));
      if (k == 'f') float_printf_ = true;
      if (k == 'e' || k == 'g')
        refuse(line_at_[i], std::string("无法翻译printf的“%") + c.kind +
                                "”格式：SDCC的printf只能用%f输出浮点数，请改用%f");
    }
    size_t n = 0;
    for (const Conversion& c : convs) {
      n += static_cast<size_t>(c.arguments);
      if (c.byte && !signed_or_char(c.kind) && n >= 1 && n <= args.size()) {
        cast_open_.insert(args[n - 1].first);
        cast_close_.insert(args[n - 1].second);
      }
    }
  }

  // Keil complements a bit with `~`; SDCC widens the bit to int first, so `LED=~LED` would
  // always set it. `!` gives the complement in both.
  void complement_as_not() {
    for (size_t k = out_.size(); k > 0; --k) {
      Token& t = out_[k - 1];
      if (!significant(t) || t.text.empty()) continue;
      if (t.text == "~") t.text = "!";
      return;
    }
  }

  std::string previous_output() const {
    for (size_t k = out_.size(); k > 0; --k)
      if (significant(out_[k - 1]) && !out_[k - 1].text.empty()) return out_[k - 1].text;
    return {};
  }

  // After `f(...)` and its attributes, where Keil writes `small`, `reentrant`, `using 1`...
  bool after_function_declarator() const {
    for (size_t k = out_.size(); k > 0; --k) {
      const Token& t = out_[k - 1];
      if (!significant(t) || t.text.empty()) continue;
      if (t.text == ")") return true;
      if (t.kind == Kind::Number || t.text == "__reentrant" || t.text == "__interrupt" ||
          t.text == "__using" || t.text == "__critical")
        continue;
      return false;
    }
    return false;
  }

  bool attribute_follows(size_t i) const {
    size_t k = next_significant(i);
    if (k >= toks_.size()) return true;
    const std::string& t = toks_[k].text;
    return t == "{" || t == ";" || t == "," || t == ")" || t == "reentrant" || t == "using" ||
           t == "interrupt" || model_attribute(t);
  }

  // ---- punctuation: blocks, the ends of declarations ----

  void punct(size_t i) {
    const std::string& s = toks_[i].text;
    if (s == "{") {
      // an initialiser's braces belong to its declaration
      const bool initialiser = (!braces_.empty() && braces_.back()) || previous_output() == "=";
      if (depth_ == 0 && pending_critical_ && after_function_declarator()) {
        emit(" __critical");  // SDCC saves EA, clears it, and restores it on return
        pending_critical_ = false;
      }
      if (depth_ == 0 && !initialiser) {
        head_left_as_declared_ = head_left_as_declared();
        for (std::string& name : bit_parameters_) local_bits_.push_back({std::move(name), 1});
      }
      bit_parameters_.clear();
      ++depth_;
      braces_.push_back(initialiser);
      emit(s);
      if (!initialiser) {
        decl_start_ = out_.size();
        decl_special_ = false;
      }
      return;
    }
    if (s == "}") {
      const bool initialiser = !braces_.empty() && braces_.back();
      if (!braces_.empty()) braces_.pop_back();
      --depth_;
      while (!local_bits_.empty() && local_bits_.back().second > depth_) local_bits_.pop_back();
      emit(s);
      if (!initialiser) {
        decl_start_ = out_.size();
        decl_special_ = false;
      }
      return;
    }
    if (negative_into_register(i)) emit("(unsigned char)");
    emit(s);
    if (s == ";") {
      static_volatile();
      if (depth_ == 0) head_left_as_declared_ = false;
      finish_declaration(line_at_[i]);
      if (depth_ == 0) bit_parameters_.clear();
      decl_start_ = out_.size();
      decl_special_ = false;
    }
  }

  // Keil reads an object of static storage again at every use; SDCC keeps a value it has just
  // read or stored, so a flag an interrupt routine sets is never seen by a loop waiting for it.
  // When the program has an interrupt routine, every such object that is not const or code is
  // volatile: a pointer itself after its `*`, anything else through the declaration's type.
  static bool left_as_declared(const Token& t) {
    return t.text == "typedef" || t.text == "volatile" || t.text == "const" || t.text == "__code" ||
           t.text == "__sbit" || t.text == "__sfr" || t.text == "__sfr16";
  }

  // At a file-scope brace: whether the declaration it belongs to (a struct, union or enum, not a
  // function's body) is one static_volatile leaves alone, for the names after the closing brace.
  bool head_left_as_declared() const {
    bool left = false;
    for (size_t k = decl_start_; k < out_.size(); ++k) {
      if (out_[k].text == "(") return false;
      left = left || left_as_declared(out_[k]);
    }
    return left;
  }

  size_t next_output(size_t k) const {
    while (k < out_.size() && (!significant(out_[k]) || out_[k].text.empty())) ++k;
    return k;
  }

  // Where `volatile` goes for a pointer declared by the name at k: after its `*` and before the
  // pointer's own memory space (`xdata * data p`); kNone when the name is not a pointer's.
  size_t after_star(size_t k) const {
    size_t at = k, before = k;
    for (; before > decl_start_; --before) {
      const Token& b = out_[before - 1];
      if (b.text == "__data" || b.text == "__idata" || b.text == "__xdata" || b.text == "__pdata")
        at = before - 1;
      else if (significant(b) && !b.text.empty())
        break;
    }
    return before > decl_start_ && out_[before - 1].text == "*" ? at : kNone;
  }

  // The declaration that ends here, when it declares objects of static storage.
  void static_volatile() {
    if (!interrupts_ || (depth_ == 0 && head_left_as_declared_)) return;
    const size_t first = next_output(decl_start_);
    if (depth_ > 0 && (first >= out_.size() || out_[first].text != "static")) return;
    std::vector<size_t> names;
    bool whole = false, qualified = false;
    size_t type_start = kNone;
    int depth = 0;
    bool initialiser = false;
    for (size_t k = first; k < out_.size(); ++k) {
      const Token& t = out_[k];
      if (!significant(t) || t.text.empty()) continue;
      // a qualified type stays as declared; a pointer to it may still move
      if (t.text == "typedef" || t.text == "__sbit" || t.text == "__sfr" || t.text == "__sfr16") return;
      if (left_as_declared(t)) qualified = true;
      if (type_start == kNone && t.text != "static" && t.text != "extern") type_start = k;
      if (depth == 0 && !initialiser && t.text == "(") {
        // `void (*handler)(void)`, `char (*row)[4]`: a pointer declared inside brackets
        const size_t star = next_output(k + 1);
        size_t name = star;
        while (name < out_.size() && (out_[name].text == "*" || out_[name].text == "__data" ||
                                      out_[name].text == "__idata" || out_[name].text == "__xdata" ||
                                      out_[name].text == "__pdata"))
          name = next_output(name + 1);
        const std::string after = name < out_.size() ? out_[next_output(name + 1)].text : "";
        if (star < out_.size() && out_[star].text == "*" && name < out_.size() &&
            out_[name].kind == Kind::Ident && (after == ")" || after == "[") && after_star(name) != kNone)
          names.push_back(after_star(name));
      }
      if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
      if (t.text == ")" || t.text == "]" || t.text == "}") --depth;
      if (depth != 0) continue;
      if (t.text == "=") initialiser = true;
      if (t.text == ",") initialiser = false;
      if (initialiser || t.kind != Kind::Ident) continue;
      const size_t next = next_output(k + 1);
      const std::string after = next < out_.size() ? out_[next].text : ";";
      if (after != "," && after != ";" && after != "=" && after != "[" && after != "_at_") continue;
      const size_t at = after_star(k);
      if (at != kNone)
        names.push_back(at);
      else
        whole = true;
    }
    if (whole && !qualified && type_start != kNone) names.insert(names.begin(), type_start);
    std::sort(names.begin(), names.end());
    for (size_t n = names.size(); n > 0; --n) {
      const size_t at = names[n - 1];
      out_.insert(out_.begin() + static_cast<long>(at), Token{Kind::Ident, "volatile "});
      if (first_construct_ != kNone && first_construct_ > at) ++first_construct_;
    }
  }

  // `TH0=-196;`, as the timer blocks reload: SDCC warns about a negative constant for an
  // unsigned register, Keil takes it silently; the cast gives the same byte without the warning.
  bool negative_into_register(size_t i) const {
    const size_t number = next_significant(i + 1);
    if (toks_[i].text != "-" || number >= toks_.size() || toks_[number].kind != Kind::Number ||
        text_at(next_significant(number + 1)) != ";")
      return false;
    std::vector<const Token*> before;
    for (size_t k = out_.size(); k > 0 && before.size() < 3; --k)
      if (significant(out_[k - 1]) && !out_[k - 1].text.empty()) before.push_back(&out_[k - 1]);
    return before.size() >= 2 && before[0]->text == "=" && before[1]->kind == Kind::Ident &&
           sfrs_.count(before[1]->text) &&
           (before.size() == 2 || (before[2]->text != "." && before[2]->text != ">"));
  }

  // ---- `sbit`, `sfr`, `sfr16` ----

  size_t declaration(size_t i) {
    const std::string& keyword = toks_[i].text;
    size_t name = next_significant(i + 1);
    size_t eq = next_significant(name + 1);
    if (name >= toks_.size() || toks_[name].kind != Kind::Ident || text_at(eq) != "=") {
      emit("__" + keyword, Kind::Ident);  // let the compiler report what is wrong, on this line
      return i + 1;
    }
    std::vector<std::string> value;
    size_t k = eq + 1;
    for (; k < toks_.size() && toks_[k].text != ";" && toks_[k].kind != Kind::Directive; ++k)
      if (significant(toks_[k])) value.push_back(toks_[k].text);
    if (k >= toks_.size() || toks_[k].text != ";") {
      emit("__" + keyword, Kind::Ident);
      return i + 1;
    }
    const std::string& n = toks_[name].text;
    std::optional<std::vector<std::string>> expanded = expand(value);
    std::string why = kExpansionTooLong;
    std::optional<long> address;
    if (expanded)
      address = keyword == "sbit" ? bit_address(*expanded, why) : register_address(*expanded, keyword == "sfr16", why);
    if (!address) {
      refuse(line_at_[i], "无法翻译“" + construct_text(toks_, i, k + 1) + "”：" + why);
      emit(newlines_in(toks_, i, k + 1), Kind::Space);
      return k + 1;
    }
    std::string at;
    if (keyword == "sfr16")
      at = hex4(((*address + 1) << 8) | *address);  // SDCC: high byte's address above
    else
      at = hex2(*address);
    if (keyword == "sfr") sfrs_[n] = static_cast<int>(*address);
    emit("__" + keyword + " __at (" + at + ") " + n + ";" + newlines_in(toks_, i, k + 1));
    return k + 1;
  }

  std::optional<long> evaluate(const std::vector<std::string>& t, std::string& why) const {
    ConstantExpression e(t, sfrs_);
    std::optional<long> v = e.value();
    if (!v) why = e.why();
    return v;
  }

  std::optional<long> register_address(const std::vector<std::string>& value, bool wide,
                                       std::string& why) const {
    std::optional<long> a = evaluate(value, why);
    if (!a) return a;
    if (*a < 0x80 || *a > (wide ? 0xFE : 0xFF)) {
      why = "特殊功能寄存器的地址" + hex2(*a) + "不在0x80～0xFF之间";
      return std::nullopt;
    }
    return a;
  }

  // `A ^ n` (bit n of register or bdata variable A) or a bit address.
  std::optional<long> bit_address(const std::vector<std::string>& value, std::string& why) const {
    size_t caret = value.size();
    int parens = 0;
    for (size_t k = 0; k < value.size(); ++k) {
      if (value[k] == "(") ++parens;
      if (value[k] == ")") --parens;
      if (parens == 0 && value[k] == "^") {
        caret = k;
        break;
      }
    }
    if (caret == value.size()) {
      std::optional<long> a = evaluate(value, why);
      if (a && (*a < 0 || *a > 0xFF)) {
        why = "位地址" + hex2(*a) + "不在0x00～0xFF之间";
        return std::nullopt;
      }
      return a;
    }
    std::vector<std::string> base(value.begin(), value.begin() + static_cast<long>(caret));
    std::vector<std::string> bit(value.begin() + static_cast<long>(caret) + 1, value.end());
    std::optional<long> n = evaluate(bit, why);
    if (!n) return n;
    if (base.size() == 1 && bdata_.count(base[0])) {
      const Bdata& b = bdata_.at(base[0]);
      if (*n < 0 || *n >= b.size * 8) {
        why = "位序号" + std::to_string(*n) + "超出变量" + base[0] + "的范围0～" +
              std::to_string(b.size * 8 - 1);
        return std::nullopt;
      }
      // bit n of the value: SDCC keeps the low byte first
      return (b.address - 0x20) * 8 + *n;
    }
    std::optional<long> a = evaluate(base, why);
    if (!a) return a;
    if (*n < 0 || *n > 7) {
      why = "位序号" + std::to_string(*n) + "超出范围0～7";
      return std::nullopt;
    }
    if (*a >= 0x20 && *a <= 0x2F) return (*a - 0x20) * 8 + *n;
    if (*a >= 0x80 && *a <= 0xFF && *a % 8 == 0) return *a + *n;
    if (*a >= 0x80 && *a <= 0xFF)
      why = "寄存器地址" + hex2(*a) + "不能按位寻址（只有地址能被8整除的寄存器才有位地址）";
    else
      why = "地址" + hex2(*a) + "不在可按位寻址的范围内";
    return std::nullopt;
  }

  // ---- declarations with `_at_` or `bdata`, and the serial text block's byte arrays ----

  void finish_declaration(int line) {
    const size_t s = decl_start_, e = out_.size();
    if (e <= s + 1) return;
    bool serial_text = false;
    for (size_t k = s; k < e; ++k)
      if (out_[k].kind == Kind::Ident && out_[k].text.rfind("zelkor_com_array_name_", 0) == 0)
        serial_text = true;
    if (!decl_special_ && !serial_text) return;

    std::vector<std::vector<Token>> parts(1);
    int depth = 0;
    for (size_t k = s; k + 1 < e; ++k) {
      const std::string& t = out_[k].text;
      if (t == "(" || t == "[" || t == "{") ++depth;
      if (t == ")" || t == "]" || t == "}") --depth;
      if (depth == 0 && t == ",")
        parts.emplace_back();
      else
        parts.back().push_back(out_[k]);
    }
    std::string text = rewrite_declaration(parts, line, serial_text) + ";";
    out_.erase(out_.begin() + static_cast<long>(s), out_.end());
    out_.push_back({Kind::Punct, text});
    if (first_construct_ != kNone && first_construct_ > s) first_construct_ = s;
  }

  struct Declarator {
    size_t name = kNone;    // index of the declared name
    size_t at = kNone;      // index of `_at_`
    size_t at_end = kNone;  // end of its address
  };

  static Declarator locate(const std::vector<Token>& p) {
    Declarator d;
    int depth = 0;
    bool stopped = false;
    for (size_t k = 0; k < p.size(); ++k) {
      const std::string& t = p[k].text;
      if (depth == 0 && (t == "=")) {
        if (d.at != kNone && d.at_end == kNone) d.at_end = k;
        break;
      }
      if (depth == 0 && t == "_at_") {
        d.at = k;
        stopped = true;
        continue;
      }
      if (depth == 0 && t == "[") stopped = true;
      if (t == "(" || t == "[") ++depth;
      if (t == ")" || t == "]") --depth;
      if (!stopped && depth == 0 && p[k].kind == Kind::Ident && t != "bdata") d.name = k;
    }
    if (d.at != kNone && d.at_end == kNone) d.at_end = p.size();
    return d;
  }

  static std::string joined_significant(const std::vector<Token>& p, size_t from, size_t to) {
    std::string s;
    for (size_t k = from; k < to && k < p.size(); ++k)
      if (significant(p[k])) s += p[k].text;
    return s;
  }

  int declarator_size(const std::vector<Token>& type_words, const std::vector<Token>& p, size_t name,
                      std::string& why) {
    int base = 2;
    for (const Token& t : type_words) {
      if (t.text == "char") base = 1;
      if (t.text == "long" || t.text == "float") base = 4;
    }
    for (size_t k = 0; k < name; ++k)
      if (p[k].text == "*") base = 3;
    long size = base;
    for (size_t k = name + 1; k < p.size(); ++k) {
      if (p[k].text != "[") continue;
      std::vector<std::string> dim;
      size_t j = k + 1;
      for (; j < p.size() && p[j].text != "]"; ++j)
        if (significant(p[j])) dim.push_back(p[j].text);
      std::optional<long> n = evaluate_expanded(dim, why);
      if (!n || *n <= 0) {
        if (n) why = "数组大小必须是正的常量";
        return -1;
      }
      // Past 16 bytes only "too large" counts; kept there, two huge sizes cannot wrap to a small one.
      size = std::min(size * *n, 17L);
      k = j;
    }
    return static_cast<int>(size);
  }

  std::string rewrite_declaration(std::vector<std::vector<Token>>& parts, int line,
                                  bool serial_text) {
    std::vector<Declarator> ds;
    for (auto& p : parts) ds.push_back(locate(p));
    const Declarator& first = ds[0];
    std::vector<Token> type_words;
    bool bdata = false;
    if (first.name != kNone)
      for (size_t k = 0; k < first.name; ++k) {
        type_words.push_back(parts[0][k]);
        if (parts[0][k].text == "bdata") bdata = true;
      }
    while (!type_words.empty() && (!significant(type_words.back()) || type_words.back().text == "*"))
      type_words.pop_back();
    std::string type_text;
    for (const Token& t : type_words) {
      if (!significant(t)) {
        if (!type_text.empty() && type_text.back() != ' ') type_text += ' ';
      } else {
        type_text += t.text == "bdata" ? "__data" : t.text;
      }
    }
    type_text = trim(type_text);

    std::vector<std::string> at(parts.size());
    for (size_t j = 0; j < parts.size(); ++j) {
      const Declarator& d = ds[j];
      if (d.name == kNone) {
        if (d.at != kNone || bdata) refuse(line, "无法翻译“_at_”或“bdata”：找不到声明的变量名");
        continue;
      }
      if (d.at != kNone) {
        at[j] = joined_significant(parts[j], d.at + 1, d.at_end);
        if (at[j].empty())
          refuse(line, "无法翻译“_at_”：" + parts[j][d.name].text + "后面缺少地址");
      } else if (bdata) {
        std::string why;
        int size = declarator_size(type_words, parts[j], d.name, why);
        const std::string& n = parts[j][d.name].text;
        if (size < 0) {
          refuse(line, "无法翻译bdata变量" + n + "：" + why);
        } else if (bdata_next_ + size > 0x30) {
          refuse(line,
                 "无法翻译bdata变量" + n + "：bdata变量合计超过位寻址区（0x20～0x2F）的16个字节");
        } else {
          bdata_[n] = {bdata_next_, size};
          at[j] = hex2(bdata_next_);
          bdata_next_ += size;
        }
      }
      if (serial_text) unsigned_bytes(parts[j], d.name);
    }
    bool split = false;
    if (parts.size() > 1)
      for (const std::string& a : at) split = split || !a.empty();

    std::string out;
    for (size_t j = 0; j < parts.size(); ++j) {
      const std::vector<Token>& p = parts[j];
      const Declarator& d = ds[j];
      if (j > 0) out += split ? "; " + type_text : ",";
      for (size_t k = 0; k < p.size(); ++k) {
        if (d.at != kNone && k >= d.at && k < d.at_end) {
          out += newlines_in(p, k, k + 1);
          continue;
        }
        if (k == d.name && !at[j].empty()) out += "__at (" + at[j] + ") ";
        if (p[k].kind == Kind::Space && d.at != kNone && k + 1 == d.at) {
          out += newlines_in(p, k, k + 1);  // the blank before `_at_` goes with it
          continue;
        }
        out += p[k].text == "bdata" ? "__data" : p[k].text;
      }
    }
    return out;
  }

  // The serial text block stores GBK bytes as negative numbers in an unsigned char array;
  // give SDCC the same bytes without a conversion warning the user did not cause.
  static void unsigned_bytes(std::vector<Token>& p, size_t name) {
    for (size_t k = name + 1; k + 1 < p.size(); ++k) {
      if (p[k].text != "-" || p[k + 1].kind != Kind::Number) continue;
      std::optional<long> v = number_value(p[k + 1].text);
      if (!v || *v < 1 || *v > 128) continue;
      size_t before = k;
      while (before > 0 && !significant(p[before - 1])) --before;
      if (before == 0 || (p[before - 1].text != "{" && p[before - 1].text != ",")) continue;
      p[k].text.clear();
      p[k + 1].text = std::to_string(256 - *v);
    }
  }

  std::vector<Token> toks_;
  std::vector<int> line_at_;
  std::vector<Token> out_;
  std::map<std::string, int, std::less<>> sfrs_;
  std::set<std::string, std::less<>> global_bits_;
  std::vector<std::pair<std::string, int>> local_bits_;  // with the depth of their block
  std::vector<std::string> bit_parameters_;
  std::map<std::string, std::vector<std::string>, std::less<>> macros_;
  // What each name used in the code expands to, until the macros change: every identifier is
  // looked up, and one name may stand for a long expansion.
  std::map<std::string, std::optional<std::vector<std::string>>, std::less<>> name_expansions_;
  std::set<std::string> expanding_;
  std::map<std::string, Bdata, std::less<>> bdata_;
  int bdata_next_ = 0x20;
  std::vector<Refusal> refusals_;
  std::vector<Refusal> dropped_;
  std::set<std::string> testbits_;
  std::set<size_t> format_at_;
  std::set<size_t> cast_open_, cast_close_;
  std::map<size_t, std::string>
      replace_at_;  // input tokens written otherwise  // `(char)(` before, `)` before these tokens
  size_t first_construct_ = kNone;
  bool construct_unconditional_ = false;
  size_t decl_start_ = 0;
  bool decl_special_ = false;
  int depth_ = 0;
  std::vector<bool> braces_;  // open braces: true for an initialiser's
  int cond_depth_ = 0;
  bool pending_critical_ = false;
  int critical_line_ = 0;
  bool in_asm_ = false;
  std::string asm_raw_;
  int asm_line_ = 0;
  bool wants_putchar_ = false;
  bool user_putchar_ = false;
  bool float_printf_ = false;
  bool format_elsewhere_ = false;  // a printf format that is not a string literal
  bool uses_float_ = false;        // `float` or `double` anywhere in the program
  bool sized_gets_ = false;        // Keil's gets(s, n)
  bool head_left_as_declared_ = false;  // see head_left_as_declared
  Chip chip_{"8052", kClassicCodeBytes};
  // The functions the program defines, the names any code calls, and whether an interrupt
  // routine is among the functions.
  std::set<std::string, std::less<>> defined_;
  std::set<std::string, std::less<>> calls_;
  bool interrupts_ = false;
  std::set<std::string, std::less<>> byte_types_{"char"};
  std::set<std::string, std::less<>> wide_types_{"int", "short", "long", "float", "double"};
  std::set<std::string, std::less<>> wide_variables_;
};

}  // namespace

Translation translate(std::string_view keil_text) { return Translator(keil_text).run(); }

std::string to_sdcc(std::string_view keil_text) { return translate(keil_text).text; }

std::string dropped_message(const Refusal& r) {
  return "C代码第" + std::to_string(r.line) + "行: 警告: " + r.text;
}

std::string refusal_message(const Refusal& r) {
  return "C代码第" + std::to_string(r.line) + "行: " + r.text;
}

namespace {

struct WarningText {
  int number;
  const char* english;  // a regular expression over SDCC's text
  const char* chinese;  // with $1, $2 for what the expression captured
};

// SDCC's warnings that ordinary programs meet, said in Chinese.
const WarningText kWarningTexts[] = {
    {59, "function '(.*)' must return value", "函数$1必须返回一个值，但有的路径没有return"},
    {84, "'auto' variable '(.*)' may be used before initialization", "局部变量$1可能在赋值之前就被使用"},
    {85, "in function (.*) unreferenced function argument : '(.*)'", "函数$1没有用到参数$2"},
    {94, "comparison is always (true|false) due to limited range of data type",
     "由于变量类型的取值范围，这个比较的结果总是$1（true为成立，false为不成立）"},
    {112, "function '(.*)' implicit declaration", "函数$1在使用之前没有声明，请先写出它的原型"},
    {116, "(left|right) shifting more than size of object changed to zero",
     "移位的位数不少于变量的位数，结果为0"},
    {126, "unreachable code", "这段代码永远不会被执行"},
    {283, "function declarator with no prototype", "函数声明没有写参数表，没有参数时请写void"},
    {196, "pointer target lost (const|volatile) qualifier", "指针指向的对象丢掉了$1限定"},
    {88, "cast of LITERAL value to 'generic' pointer", "把常数转换成了通用指针"},
    {154, "converting integral to pointer without a cast", "整数没有经过类型转换就当作了指针"},
    // the preprocessor's, without a number
    {0, "\"(.*)\" redefined", "宏“$1”被重新定义"},
    {0, "#warning (.*)", "程序中#warning写的提示：$1"},
};

// SDCC's errors that block programs and pasted code commonly meet, said in Chinese.
const WarningText kErrorTexts[] = {
    {20, "Undefined identifier '(.*)'",
     "找不到$1的定义。如果$1是“自定义变量”定义的变量：放在“系统初始化”之后的变量只属于主函数，"
     "中断函数和子函数不能使用，请把它放到“系统初始化”之前"},
    {1, "Syntax error, declaration ignored at '(.*)'", "语法错误，“$1”处的声明被忽略"},
    {101, "too many parameters", "函数调用的参数比函数声明的多"},
    {102, "too few parameters", "函数调用的参数比函数声明的少"},
    {0, "Duplicate symbol '(.*)', symbol IGNORED", "$1重复定义，后一个定义被忽略"},
    {177, "previously defined here", "前一个定义在这里"},
    {65, "function '(.*)' already has body", "函数$1已经有函数体，不能再定义一次"},
    {91, "extern definition for '(.*)' mismatches with declaration\\.", "$1的定义与它的声明不一致"},
    {26, "'_?(.*)' not a structure/union member", "$1不是这个结构体或联合体的成员"},
    {25, "Structure/Union expected left of '\\.->'", "“.”或“->”的左边必须是结构体或联合体"},
    {12, "called object is not a function", "被调用的对象不是函数"},
    {47, "indirections to different types assignment", "赋值两边的类型不一致"},
    {78, "incompatible types", "类型不兼容"},
    {48, "cannot assign values to arrays", "不能给整个数组赋值，请逐个元素赋值"},
    {33, "Attempt to assign value to a constant variable.*", "不能给常量赋值"},
    {10, "'lvalue' required for '(.*)' operation\\.", "“$1”运算的对象必须是变量"},
    {57, "Label undefined '(.*)'", "找不到标签$1"},
    {63, "'break/continue' statement out of context", "break或continue不在循环或switch之中"},
    {61, "'case/default' found without 'switch'.*", "case或default不在switch之中"},
    {66, "attempt to allocate variable of unknown size '(.*)'", "变量$1的类型大小未知（结构体是否没有定义？）"},
    // without a number: the parser's and the preprocessor's
    {0, "token -> '' ; column [0-9]+", "程序在结束之前缺少内容，可能少了右花括号}"},
    {0, "token -> '(.*)' ; column [0-9]+", "在“$1”处，请检查这里或前面是否少了分号、括号，或有写错的字"},
    {0, "(.*): No such file or directory", "找不到头文件$1"},
    {0, "#error (.*)", "程序中#error写的错误：$1"},
};

// Lines that say more about the error above them.
const WarningText kErrorDetails[] = {
    {0, "from type '(.*)'", "原来的类型：$1"},
    {0, "to type '(.*)'", "要求的类型：$1"},
};

// The linker's, by the symbol it names (C names carry one more underscore there).
const WarningText kLinkerWarnings[] = {
    {0, "Undefined Global '_?(.*)' referenced by module '(.*)'",
     "找不到$1：模块$2用到了它，但程序和库中都没有它的定义"},
    {0, "Definition of public symbol '_?(.*)' found more than once.*", "$1的定义不止一处"},
};

// The Chinese for `text`, from the entries of `table` with this number.
std::string said_in_chinese(const WarningText* table, size_t size, int number, const std::string& text) {
  for (size_t k = 0; k < size; ++k) {
    std::smatch t;
    if (table[k].number == number && std::regex_match(text, t, std::regex(table[k].english)))
      return t.format(table[k].chinese);
  }
  return "编译器的提示（原文）：" + text;
}

}  // namespace

// SDCC's own warning lines are far shorter; longer ones repeat the user's text.
constexpr size_t kLongestExplained = 1000;

std::string explain_messages(const std::string& output) {
  // The line's place comes first: a "warning" or "error" after another word of SDCC's is the
  // user's text (#warning, #error).
  static const std::regex numbered("^((?:(?!warning|error).)*?)(warning|error) ([0-9]+): (.*?)\\s*$");
  static const std::regex plain("^((?:(?!warning|error).)*?)(warning|syntax error|fatal error|error): (.*?)\\s*$");
  static const std::regex detail("^(\\s*)((?:from|to) type '.*?')\\s*$");
  static const std::regex linker("^\\?ASlink-Warning-(.*?)\\s*$");
  std::string out;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    // std::regex recurses once per character: a long #warning SDCC repeats would overrun the stack
    const bool short_line = line.size() <= kLongestExplained;
    if (short_line && std::regex_match(line, m, numbered)) {
      const bool warning = m[2].str() == "warning";
      const int number = std::atoi(m[3].str().c_str());
      line = m[1].str() + (warning ? "警告" : "错误") + m[3].str() + ": " +
             (warning ? said_in_chinese(kWarningTexts, std::size(kWarningTexts), number, m[4].str())
                      : said_in_chinese(kErrorTexts, std::size(kErrorTexts), number, m[4].str()));
    } else if (short_line && std::regex_match(line, m, plain)) {
      const bool warning = m[2].str() == "warning";
      line = m[1].str() + (warning ? "警告: " : "错误: ") +
             (warning ? said_in_chinese(kWarningTexts, std::size(kWarningTexts), 0, m[3].str())
                      : (m[2].str() == "syntax error" ? "语法错误，" : "") +
                            said_in_chinese(kErrorTexts, std::size(kErrorTexts), 0, m[3].str()));
    } else if (short_line && std::regex_match(line, m, detail)) {
      line = m[1].str() + said_in_chinese(kErrorDetails, std::size(kErrorDetails), 0, m[2].str());
    } else if (short_line && std::regex_match(line, m, linker)) {
      line = "连接器警告: " + said_in_chinese(kLinkerWarnings, std::size(kLinkerWarnings), 0, m[1].str());
    }
    out += line + "\n";
  }
  if (!output.empty() && output.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

std::string asm_lines_to_c_lines(const std::string& output, std::string_view asm_text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= asm_text.size();) {
    size_t nl = asm_text.find('\n', start);
    lines.push_back(
        asm_text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  auto c_line = [&](size_t n) -> long {
    if (n == 0 || n > lines.size()) return -1;
    std::string_view l = lines[n - 1];
    size_t mark = l.rfind(kAsmMark);
    if (mark != std::string_view::npos)
      return std::strtol(std::string(l.substr(mark + kAsmMark.size())).c_str(), nullptr, 10);
    for (size_t k = n; k > 0; --k) {  // the statement SDCC noted above
      std::string_view above = lines[k - 1];
      static constexpr std::string_view note = "main.c:";
      size_t at = above.find(note);
      if (!above.empty() && above[0] == ';' && at != std::string_view::npos &&
          above.find_first_not_of(" \t", 1) == at)
        return std::strtol(std::string(above.substr(at + note.size())).c_str(), nullptr, 10);
    }
    return -1;
  };
  std::string out;
  static constexpr std::string_view asm_name = "main.asm:";
  for (size_t start = 0; start < output.size();) {
    size_t nl = output.find('\n', start);
    std::string line =
        output.substr(start, nl == std::string::npos ? std::string::npos : nl + 1 - start);
    size_t at = line.find(asm_name);
    if (at != std::string::npos) {
      size_t digits = at + asm_name.size();
      size_t end = digits;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      if (end > digits && end < line.size() && line[end] == ':') {
        long c = c_line(std::strtoul(line.substr(digits, end - digits).c_str(), nullptr, 10));
        if (c > 0) line = line.substr(0, at) + "main.c:" + std::to_string(c) + line.substr(end);
      }
    }
    out += line;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace brivale::keil
