// The rewriting pass of the translation: one walk over the tokens that writes SDCC's forms of
// Keil's keywords, directives, declarations and calls; the pieces it uses each do one job.
#include "keil_dialect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "keil_addresses.h"
#include "keil_asm.h"
#include "keil_macros.h"
#include "keil_placement.h"
#include "keil_printf.h"
#include "keil_program.h"
#include "keil_registers.h"
#include "keil_supplied.h"
#include "keil_tokens.h"
#include "keil_volatile.h"

namespace brivale::keil {
namespace {

std::string hex2(long v) { return hex_byte(v); }

std::string hex4(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%04lX", v);
  return buf;
}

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
    facts_ = read_program(toks_, line_at_);
    dropped_ = facts_.byte_order;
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
      if (auto c = close_at_.find(i); c != close_at_.end()) emit(c->second);
      if (cast_close_.count(i)) emit(")");
      if (cast_open_.count(i)) emit("(char)(");
      if (promote_at_.count(i)) emit("+");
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

    LibraryUse use;
    use.testbits = testbits_;
    use.sized_gets = sized_gets_;
    use.stdio = facts_.stdio;
    use.own_putchar = facts_.own_putchar;
    use.bdata = placement_.next_bdata_byte() > 0x20;
    use.interrupts = facts_.interrupts;
    if (serial_routine()) use.sent_bit = kSentBit;
    use.keil_printf = keil_printf_;
    use.keil_sprintf = keil_sprintf_;
    use.calls = facts_.calls;
    use.defined = facts_.defined;
    Supplied supplied = supplied_functions(use);
    if (serial_routine()) supplied.declarations += std::string("extern volatile __bit ") + kSentBit + ";";
    if (!supplied.declarations.empty()) {
      size_t at = first_construct_ == kNone ? out_.size() : first_construct_;
      out_.insert(out_.begin() + static_cast<long>(at), Token{Kind::Punct, supplied.declarations});
    }
    Translation result;
    for (const Token& t : out_) result.text += t.text;
    if (!supplied.definitions.empty()) {
      if (!result.text.empty() && result.text.back() != '\n') result.text += "\n";
      result.text += supplied.definitions;
    }
    result.refusals = std::move(refusals_);
    result.dropped = std::move(dropped_);
    std::stable_sort(result.dropped.begin(), result.dropped.end(),
                     [](const Refusal& a, const Refusal& b) { return a.line < b.line; });
    result.bdata_bytes = placement_.next_bdata_byte() - 0x20;
    result.chip = facts_.chip.name;
    result.code_bytes = facts_.chip.code_bytes;
    // a format that is not written at the call may print a float wherever the program has one
    result.float_printf = float_printf_ || (format_elsewhere_ && facts_.uses_float);
    result.interrupts = facts_.interrupts;
    return result;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  void emit(std::string text, Kind kind = Kind::Punct) { out_.push_back({kind, std::move(text)}); }

  void refuse(int line, const std::string& why) { refusals_.push_back({line, why}); }

  size_t next_significant(size_t i) const { return keil::next_significant(toks_, i); }
  std::string text_at(size_t i) const { return keil::text_at(toks_, i); }

  // A constant of a declaration, its macros expanded.
  std::optional<long> evaluate_expanded(const std::vector<std::string>& t, std::string& why) {
    std::optional<std::vector<std::string>> e = macros_.expand(t);
    if (!e) {
      why = Macros::kTooLong;
      return std::nullopt;
    }
    return constant_value(*e, facts_.sfrs, why);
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
    if (word == "define") macros_.define(line);
    if (word == "undef") {
      std::vector<Token> w = lex(line.substr(line.find("undef") + 5), false);
      for (const Token& t : w)
        if (t.kind == Kind::Ident) {
          macros_.undefine(t.text);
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
    emit(translate_fragment(line, line_at_[i]));
  }

  // Keyword renames, atomic bit tests and printf calls inside a directive (a macro body).
  std::string translate_fragment(const std::string& text, int line) {
    std::vector<Token> t = lex(text, false);
    std::string out;
    std::set<size_t> widen, open, close;
    std::map<size_t, std::string> ends;
    for (size_t k = 0; k < t.size(); ++k) {
      if (auto c = ends.find(k); c != ends.end()) out += c->second;
      if (close.count(k)) out += ")+0";
      if (open.count(k)) out += "(";
      if (widen.count(k)) out += "+";
      if (t[k].kind != Kind::Ident) {
        out += t[k].text;
        continue;
      }
      const bool format_call = (t[k].text == "printf" || t[k].text == "sprintf") &&
                               keil::text_at(t, keil::next_significant(t, k + 1)) == "(";
      if (format_call) format_elsewhere_ = true;  // no literal rewriting reaches a macro body
      if (format_call && facts_.byte_conversions) {
        const FormatCall call = read_format_call(t, k, t[k].text == "sprintf");
        const std::string name = run_time_format(t, k, call, line, widen);
        // what the macro's user passes may be cast to a byte type too: `(arg)+0` is an int then,
        // and a pointer or a float stays what it is
        if (name != t[k].text)
          for (const auto& [first, after] : call.arguments) {
            open.insert(first);
            close.insert(after);
          }
        out += name;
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
      if (bool sbuf = false; transmit_name(t, k, sbuf)) {
        std::string written;
        k = transmit_use(t, k, sbuf, true, line, written, ends) - 1;
        out += written;
        continue;
      }
      auto it = keyword_renames().find(t[k].text);
      out += it != keyword_renames().end() ? std::string(it->second) : t[k].text;
    }
    if (auto c = ends.find(t.size()); c != ends.end()) out += c->second;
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

  // The global bit a name stands for (through macros), or empty.
  std::string bit_name(const std::string& name) {
    std::string e = macros_.single_name(name);
    return facts_.global_bits.count(e) ? e : std::string();
  }

  bool local_bit(const std::string& name) {
    const std::string e = macros_.single_name(name);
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
      for (std::string& name : declared_names(toks_, i)) local_bits_.push_back({std::move(name), depth_});
    if (w == "bit" && depth_ == 0) {  // a parameter: a local bit of the body that may follow
      const size_t name = next_significant(i + 1);
      const std::string after = text_at(next_significant(name + 1));
      if (name < toks_.size() && toks_[name].kind == Kind::Ident && (after == "," || after == ")"))
        bit_parameters_.push_back(toks_[name].text);
    }
    if (!bit_name(w).empty() || local_bit(w)) complement_as_not();
    if (bool sbuf = false; transmit_name(toks_, i, sbuf)) {
      std::string written;
      const size_t next = transmit_use(toks_, i, sbuf, false, line_at_[i], written, close_at_);
      emit(written, Kind::Ident);
      return next;
    }
    if (w == "printf" || w == "sprintf") {
      const std::string name = mark_format(i, w == "sprintf");
      if (name != w) {
        emit(name, Kind::Ident);
        return i + 1;
      }
    }
    if ((w == "scanf" || w == "sscanf") && !facts_.defined.count(w) &&
        text_at(next_significant(i + 1)) == "(")
      refuse(line_at_[i], "无法翻译“" + w +
                              "”：SDCC的库中没有这个函数。请用getchar()逐个读入字符，再自己换算成数值");
    if ((w == "putchar" || w == "getchar") && depth_ == 0 && text_at(next_significant(i + 1)) == "(")
      keil_char_function(i, w == "putchar");
    if (w == "gets" && !facts_.defined.count(w) && argument_count(i) == 2) {
      sized_gets_ = true;
      emit("__brivale_gets", Kind::Ident);
      return i + 1;
    }
    auto it = keyword_renames().find(w);
    emit(it != keyword_renames().end() ? std::string(it->second) : w, Kind::Ident);
    return i + 1;
  }

  // The serial block's routine clears TI, or a TI left set (Keil's habit after the set-up) would
  // call it again after every instruction; it keeps the fact in a bit of its own. Everywhere in
  // the program TI stands for both: a read sees either, an assignment sets or clears both (TI
  // first, so a byte that went meanwhile is not kept past a clear), and a byte written to SBUF
  // clears the bit, whose byte has not gone yet.
  static constexpr const char* kSentBit = "zelkor_serial_ti";

  bool serial_routine() const { return facts_.defined.count("zelkor_serial_isr") > 0; }

  // Token k of toks stands after `.` or `->`, or after a type in a declaration: a member or
  // another object, whatever its name.
  static bool member_name(const std::vector<Token>& toks, size_t k) {
    static const std::set<std::string, std::less<>> before_values = {"return", "case", "sizeof", "else", "do"};
    std::vector<const Token*> before;
    while (k > 0 && before.size() < 2)
      if (significant(toks[--k])) before.push_back(&toks[k]);
    if (before.empty()) return false;
    const Token& p = *before[0];
    if (p.kind == Kind::Ident)  // a macro's body is a value, its name is none
      return !before_values.count(p.text) && (before.size() < 2 || before[1]->text != "define" || p.text == "define");
    return p.text == "." || (p.text == ">" && before.size() == 2 && before[1]->text == "-");
  }

  // The token that ends the right-hand side of the assignment whose value starts at token k, or
  // kNone when it does not end within the statement; in a macro body the body's end ends it.
  static size_t assignment_end(const std::vector<Token>& toks, size_t k, bool fragment) {
    int depth = 0, conditionals = 0;
    size_t last = kNone;
    for (k = keil::next_significant(toks, k); k < toks.size(); k = keil::next_significant(toks, k + 1)) {
      last = k;
      const std::string& s = toks[k].text;
      if (toks[k].kind == Kind::Directive) return kNone;
      if (toks[k].kind != Kind::Punct) continue;
      if (s == "(" || s == "[" || s == "{") ++depth;
      if (s == ")" || s == "]" || s == "}" || s == ";" || s == ",") {
        if (depth == 0) return k;
        if (s == ";") return kNone;
      }
      if (s == ")" || s == "]" || s == "}") --depth;
      if (depth == 0 && s == "?") ++conditionals;
      if (depth == 0 && s == ":" && conditionals-- == 0) return k;
    }
    return fragment && depth == 0 && last != kNone ? last + 1 : kNone;
  }

  // TI (read, assigned, or assigned with an operator) or SBUF (written) at token i of toks, as
  // `written` and the closing text put in `close` for the token that ends the assignment.
  // Returns the token to go on from.
  size_t transmit_use(const std::vector<Token>& toks, size_t i, bool sbuf, bool fragment, int line,
                      std::string& written, std::map<size_t, std::string>& close) {
    const std::string bit = kSentBit;
    const std::string both = "(TI|" + bit + ")";
    const size_t op = keil::next_significant(toks, i + 1);
    const std::string o = keil::text_at(toks, op), after = keil::text_at(toks, op + 1);
    std::string value;
    size_t rhs = kNone;
    if (o == "=" && after != "=") {
      rhs = op + 1;
    } else if (!sbuf && o.size() == 1 && std::string("|&^+-*/%").find(o) != std::string::npos && after == "=") {
      rhs = op + 2;
      value = both + o;
    }
    const size_t end = rhs == kNone ? kNone : assignment_end(toks, rhs, fragment);
    if (end == kNone) {
      if (rhs != kNone && !sbuf)
        refuse(line, "无法翻译对TI的赋值：赋值没有在本语句内结束，无法让串口中断记下的发送完成标志随TI一起改变");
      written = sbuf ? toks[i].text : both;
      return i + 1;
    }
    if (sbuf) {
      written = "(" + bit + "=0," + toks[i].text;
      close[end] = ")" + close[end];
      return i + 1;
    }
    written = "((" + bit + "=" + value + "(" + newlines_in(toks, i, rhs);
    close[end] = "))?(TI=1):(TI=0," + bit + "=0))" + close[end];
    return rhs;
  }

  // Whether token i of toks is a use of TI or SBUF that transmit_use rewrites.
  bool transmit_name(const std::vector<Token>& toks, size_t i, bool& sbuf) {
    if (!serial_routine() || member_name(toks, i)) return false;
    const std::string e = macros_.single_name(toks[i].text);
    sbuf = e == "SBUF";
    if (e == "TI") return facts_.global_bits.count(e) && !local_bit(toks[i].text);
    return sbuf && facts_.sfrs.count(e);
  }

  static bool char_word(const std::string& w) {
    return w == "char" || w == "signed" || w == "unsigned";
  }

  // Keil's putchar takes and gives char, its getchar gives char; SDCC's stdio.h says int. A
  // program's own one in Keil's form gets SDCC's types, which carry the same values.
  void keil_char_function(size_t i, bool takes_char) {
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
      else if (!takes_char && toks_[k].text != "void")
        return;
    }
    if (result.empty() || parameter.empty() != !takes_char) return;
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

  // Returns the name the call is written with.
  std::string mark_format(size_t i, bool second_argument) {
    const std::string& name = toks_[i].text;
    const FormatCall call = read_format_call(toks_, i, second_argument);
    format_at_.insert(call.literals.begin(), call.literals.end());
    format_elsewhere_ = format_elsewhere_ || call.elsewhere;
    for (const Conversion& c : call.conversions) {
      const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c.kind)));
      if (k == 'f') float_printf_ = true;
      if (k == 'e' || k == 'g')
        refuse(line_at_[i], std::string("无法翻译printf的“%") + c.kind +
                                "”格式：SDCC的printf只能用%f输出浮点数，请改用%f");
    }
    for (const auto& [first, after] : call.byte_casts) {
      cast_open_.insert(first);
      cast_close_.insert(after);
    }
    if (!call.elsewhere || !facts_.byte_conversions) return name;
    return run_time_format(toks_, i, call, line_at_[i], promote_at_);
  }

  // In a program whose text holds a `%b` conversion, a format that is not written at the call
  // (or a call in a macro body, which no literal rewriting reaches) is read when it runs, by a
  // supplied printf that knows Keil's conversions; without one SDCC's prints what Keil's does.
  // It takes each argument as SDCC passes it, a char as int: an argument cast to a byte type,
  // which SDCC passes as one byte, is widened (its first token goes into `widen`). Returns the
  // name the call is written with.
  std::string run_time_format(const std::vector<Token>& toks, size_t i, const FormatCall& call, int line,
                              std::set<size_t>& widen) {
    const std::string& name = toks[i].text;
    if (facts_.defined.count(name)) return name;
    if (!call.arguments_read) {
      refuse(line, "无法翻译" + name + "的调用：格式不是写在括号里的字符串，参数又没有在本语句内结束，无法确定各参数的大小");
      return name;
    }
    for (const auto& [first, after] : call.arguments)
      if (byte_cast_at(toks, first)) widen.insert(first);
    const bool to_text = name == "sprintf";
    (to_text ? keil_sprintf_ : keil_printf_) = true;
    format_elsewhere_ = true;
    return to_text ? "__brivale_sprintf" : "__brivale_printf";
  }

  // `(unsigned char)x`, `((uchar)x)`: an argument SDCC passes as one byte.
  bool byte_cast_at(const std::vector<Token>& toks, size_t k) const {
    if (keil::text_at(toks, k) != "(") return false;
    k = keil::next_significant(toks, k + 1);
    if (keil::text_at(toks, k) == "(") return byte_cast_at(toks, k);
    bool byte = false;
    for (; k < toks.size() && toks[k].kind == Kind::Ident; k = keil::next_significant(toks, k + 1)) {
      const std::string& w = toks[k].text;
      if (facts_.byte_types.count(w))
        byte = true;
      else if (w != "signed" && w != "unsigned" && w != "const" && w != "volatile")
        return false;
    }
    return byte && keil::text_at(toks, k) == ")";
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
      if (depth_ == 0 && !initialiser)
        for (std::string& name : bit_parameters_) local_bits_.push_back({std::move(name), 1});
      bit_parameters_.clear();
      ++depth_;
      braces_.push_back(initialiser);
      brace_heads_.push_back(!initialiser && body_follows() ? decl_start_ : kNone);
      emit(s);
      if (!initialiser) {
        decl_start_ = out_.size();
        decl_special_ = false;
      }
      return;
    }
    if (s == "}") {
      const bool initialiser = !braces_.empty() && braces_.back();
      const size_t head = brace_heads_.empty() ? kNone : brace_heads_.back();
      if (!braces_.empty()) braces_.pop_back();
      if (!brace_heads_.empty()) brace_heads_.pop_back();
      --depth_;
      while (!local_bits_.empty() && local_bits_.back().second > depth_) local_bits_.pop_back();
      emit(s);
      if (!initialiser) {
        decl_start_ = out_.size();
        decl_special_ = false;
        body_head_ = head;
        body_end_ = head == kNone ? kNone : decl_start_;
      }
      return;
    }
    if (negative_into_register(i)) emit("(unsigned char)");
    emit(s);
    if (s == ";") {
      static_volatile();
      body_end_ = kNone;
      finish_declaration(line_at_[i]);
      if (depth_ == 0) bit_parameters_.clear();
      decl_start_ = out_.size();
      decl_special_ = false;
    }
  }

  // The declaration that ends here, when it declares objects of static storage.
  // After a body, the declaration is read from its head: `static struct {...} s;`.
  void static_volatile() {
    if (!facts_.interrupts) return;
    const size_t start = decl_start_ == body_end_ ? body_head_ : decl_start_;
    for (size_t at : make_static_volatile(out_, start, depth_ == 0)) {
      if (first_construct_ != kNone && first_construct_ > at) ++first_construct_;
      if (decl_start_ > at) ++decl_start_;
    }
  }

  // Whether the brace about to open is a struct's, union's or enum's body.
  bool body_follows() const {
    int names = 0;
    for (size_t k = out_.size(); k > decl_start_ && names < 2; --k) {
      const Token& t = out_[k - 1];
      if (!significant(t) || t.text.empty()) continue;
      if (t.text == "struct" || t.text == "union" || t.text == "enum") return true;
      if (t.kind != Kind::Ident) return false;
      ++names;  // the tag
    }
    return false;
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
           facts_.sfrs.count(before[1]->text) &&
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
    std::optional<std::vector<std::string>> expanded = macros_.expand(value);
    std::string why = Macros::kTooLong;
    std::optional<long> address;
    if (expanded)
      address = keyword == "sbit" ? bit_address(*expanded, facts_.sfrs, placement_.bdata(), why)
                                   : register_address(*expanded, keyword == "sfr16", facts_.sfrs, why);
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
    if (keyword == "sfr") facts_.sfrs[n] = static_cast<int>(*address);
    emit("__" + keyword + " __at (" + at + ") " + n + ";" + newlines_in(toks_, i, k + 1));
    return k + 1;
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
    std::string text = placement_.rewrite(parts, line, serial_text, refusals_) + ";";
    out_.erase(out_.begin() + static_cast<long>(s), out_.end());
    out_.push_back({Kind::Punct, text});
    if (first_construct_ != kNone && first_construct_ > s) first_construct_ = s;
  }

  std::vector<Token> toks_;
  std::vector<int> line_at_;
  std::vector<Token> out_;
  std::vector<std::pair<std::string, int>> local_bits_;  // with the depth of their block
  std::vector<std::string> bit_parameters_;
  Macros macros_;
  Placement placement_{[this](const std::vector<std::string>& t, std::string& why) {
    return evaluate_expanded(t, why);
  }};
  std::vector<Refusal> refusals_;
  std::vector<Refusal> dropped_;
  std::set<std::string> testbits_;
  std::set<size_t> format_at_;
  std::set<size_t> cast_open_, cast_close_;  // `(char)(` before, `)` before these tokens
  std::set<size_t> promote_at_;               // `+` before these tokens: a char argument as int
  std::map<size_t, std::string> replace_at_;  // input tokens written otherwise
  std::map<size_t, std::string> close_at_;    // written before these tokens: ends of rewrites
  size_t first_construct_ = kNone;
  bool construct_unconditional_ = false;
  size_t decl_start_ = 0;
  bool decl_special_ = false;
  int depth_ = 0;
  std::vector<bool> braces_;  // open braces: true for an initialiser's
  std::vector<size_t> brace_heads_;  // beside braces_: where a body's declaration began, or kNone
  size_t body_head_ = kNone, body_end_ = kNone;  // of the body that closed last
  int cond_depth_ = 0;
  bool pending_critical_ = false;
  int critical_line_ = 0;
  bool in_asm_ = false;
  std::string asm_raw_;
  int asm_line_ = 0;
  bool float_printf_ = false;
  bool format_elsewhere_ = false;  // a printf format that is not a string literal
  bool sized_gets_ = false;        // Keil's gets(s, n)
  bool keil_printf_ = false, keil_sprintf_ = false;  // calls whose format is read when they run
  ProgramFacts facts_;  // what is known before the rewrites; sfrs grows with `sfr` lines
};

}  // namespace

Translation translate(std::string_view keil_text) { return Translator(keil_text).run(); }

std::string to_sdcc(std::string_view keil_text) { return translate(keil_text).text; }

}  // namespace brivale::keil
