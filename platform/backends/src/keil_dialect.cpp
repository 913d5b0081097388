#include "keil_dialect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

namespace brivale::keil {
namespace {

// ---- the 8052 register map (one table for the headers and for resolving `sbit X=P1^0;`) ----

struct Sfr {
  const char* name;
  int address;
  bool only_8052;
};

constexpr Sfr kSfrs[] = {
    {"P0", 0x80, false},     {"SP", 0x81, false},     {"DPL", 0x82, false},
    {"DPH", 0x83, false},    {"PCON", 0x87, false},   {"TCON", 0x88, false},
    {"TMOD", 0x89, false},   {"TL0", 0x8A, false},    {"TL1", 0x8B, false},
    {"TH0", 0x8C, false},    {"TH1", 0x8D, false},    {"P1", 0x90, false},
    {"SCON", 0x98, false},   {"SBUF", 0x99, false},   {"P2", 0xA0, false},
    {"IE", 0xA8, false},     {"P3", 0xB0, false},     {"IP", 0xB8, false},
    {"T2CON", 0xC8, true},   {"T2MOD", 0xC9, true},   {"RCAP2L", 0xCA, true},
    {"RCAP2H", 0xCB, true},  {"TL2", 0xCC, true},     {"TH2", 0xCD, true},
    {"PSW", 0xD0, false},    {"ACC", 0xE0, false},    {"B", 0xF0, false},
};

struct Bit {
  const char* name;
  const char* sfr;
  int bit;
  bool only_8052;
};

constexpr Bit kBits[] = {
    {"TF1", "TCON", 7, false}, {"TR1", "TCON", 6, false},  {"TF0", "TCON", 5, false},
    {"TR0", "TCON", 4, false}, {"IE1", "TCON", 3, false},  {"IT1", "TCON", 2, false},
    {"IE0", "TCON", 1, false}, {"IT0", "TCON", 0, false},  {"SM0", "SCON", 7, false},
    {"SM1", "SCON", 6, false}, {"SM2", "SCON", 5, false},  {"REN", "SCON", 4, false},
    {"TB8", "SCON", 3, false}, {"RB8", "SCON", 2, false},  {"TI", "SCON", 1, false},
    {"RI", "SCON", 0, false},  {"EA", "IE", 7, false},     {"ET2", "IE", 5, true},
    {"ES", "IE", 4, false},    {"ET1", "IE", 3, false},    {"EX1", "IE", 2, false},
    {"ET0", "IE", 1, false},   {"EX0", "IE", 0, false},    {"PT2", "IP", 5, true},
    {"PS", "IP", 4, false},    {"PT1", "IP", 3, false},    {"PX1", "IP", 2, false},
    {"PT0", "IP", 1, false},   {"PX0", "IP", 0, false},    {"RD", "P3", 7, false},
    {"WR", "P3", 6, false},    {"T1", "P3", 5, false},     {"T0", "P3", 4, false},
    {"INT1", "P3", 3, false},  {"INT0", "P3", 2, false},   {"TXD", "P3", 1, false},
    {"RXD", "P3", 0, false},   {"CY", "PSW", 7, false},    {"AC", "PSW", 6, false},
    {"F0", "PSW", 5, false},   {"RS1", "PSW", 4, false},   {"RS0", "PSW", 3, false},
    {"OV", "PSW", 2, false},   {"P", "PSW", 0, false},     {"TF2", "T2CON", 7, true},
    {"EXF2", "T2CON", 6, true}, {"RCLK", "T2CON", 5, true}, {"TCLK", "T2CON", 4, true},
    {"EXEN2", "T2CON", 3, true}, {"TR2", "T2CON", 2, true}, {"C_T2", "T2CON", 1, true},
    {"CP_RL2", "T2CON", 0, true}, {"T2", "P1", 0, true},    {"T2EX", "P1", 1, true},
};

// Keil keywords that SDCC spells with two underscores.
const std::map<std::string_view, std::string_view>& keyword_renames() {
  static const std::map<std::string_view, std::string_view> renames = {
      {"code", "__code"},   {"data", "__data"},           {"idata", "__idata"},
      {"xdata", "__xdata"}, {"pdata", "__pdata"},         {"bit", "__bit"},
      {"sbit", "__sbit"},   {"sfr", "__sfr"},             {"sfr16", "__sfr16"},
      {"using", "__using"}, {"interrupt", "__interrupt"}, {"reentrant", "__reentrant"},
  };
  return renames;
}

constexpr std::string_view kOwnHeaders[] = {"reg51.h", "reg52.h", "intrins.h", "absacc.h"};

std::string hex2(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

std::string hex4(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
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
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') i += 2;
        else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          size_t end = s.find("*/", i + 2);
          i = end == std::string_view::npos ? s.size() : end + 2;
        } else ++i;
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
        if (u >= 0x81 && u <= 0xFE && i + 1 < s.size()) i += 2;
        else if (s[i] == '\\' && i + 1 < s.size()) i += 2;
        else ++i;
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

std::string newlines_in(const std::vector<Token>& toks, size_t from, size_t to) {
  std::string nl;
  for (size_t k = from; k < to; ++k)
    nl.append(static_cast<size_t>(std::count(toks[k].text.begin(), toks[k].text.end(), '\n')),
              '\n');
  return nl;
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

std::string rename_keywords(std::string_view text) {
  std::string out;
  for (const Token& t : lex(text, false)) {
    if (t.kind == Kind::Ident) {
      auto it = keyword_renames().find(t.text);
      out += it != keyword_renames().end() ? std::string(it->second) : t.text;
    } else {
      out += t.text;
    }
  }
  return out;
}

std::string translate_directive(const std::string& line) {
  size_t p = line.find_first_not_of(" \t", 1);
  if (p == std::string::npos) return line;
  size_t word_end = p;
  while (word_end < line.size() && ident_char(line[word_end])) ++word_end;
  const std::string word = line.substr(p, word_end - p);
  if (word == "include") {
    size_t open = line.find_first_of("<\"", word_end);
    if (open != std::string::npos) {
      size_t close = line.find(line[open] == '<' ? '>' : '"', open + 1);
      if (close != std::string::npos) {
        std::string name = lower(line.substr(open + 1, close - open - 1));
        for (std::string_view own : kOwnHeaders)
          if (name == own) return "#include <" + name + ">" + line.substr(close + 1);
      }
    }
    return line;
  }
  if (word == "pragma") {
    size_t q = line.find_first_not_of(" \t", word_end);
    std::string what = q == std::string::npos ? "" : line.substr(q);
    while (!what.empty() && (what.back() == ' ' || what.back() == '\t' || what.back() == '\r'))
      what.pop_back();
    if (lower(what) == "asm") return "__asm";
    if (lower(what) == "endasm") return "__endasm;";
    return line;
  }
  return rename_keywords(line);
}

class Translator {
 public:
  explicit Translator(std::string_view text) : toks_(lex(text, true)) {
    for (const Sfr& s : kSfrs) sfrs_[s.name] = s.address;
  }

  std::string run() {
    for (size_t i = 0; i < toks_.size();) {
      const Token& t = toks_[i];
      if (t.kind == Kind::Directive) {
        emit(translate_directive(t.text));
        ++i;
      } else if (t.kind == Kind::Ident && (t.text == "sbit" || t.text == "sfr" || t.text == "sfr16")) {
        i = declaration(i);
      } else if (t.kind == Kind::Ident && t.text == "_at_") {
        i = at_clause(i);
      } else if (t.kind == Kind::Ident) {
        auto it = keyword_renames().find(t.text);
        emit(it != keyword_renames().end() ? std::string(it->second) : t.text, Kind::Ident);
        if (kRotates.count(t.text)) used_rotates_.insert(t.text);
        ++i;
      } else {
        emit(t.text, t.kind);
        ++i;
      }
    }
    std::string result;
    for (const Token& t : out_) result += t.text;
    return result + rotate_definitions(result);
  }

 private:
  static inline const std::map<std::string, std::string> kRotates = {
      {"_crol_", "unsigned char _crol_(unsigned char c, unsigned char n)"
                 "{n&=7;return (unsigned char)((c<<n)|(c>>((8-n)&7)));}"},
      {"_cror_", "unsigned char _cror_(unsigned char c, unsigned char n)"
                 "{n&=7;return (unsigned char)((c>>n)|(c<<((8-n)&7)));}"},
      {"_irol_", "unsigned int _irol_(unsigned int c, unsigned char n)"
                 "{n&=15;return (c<<n)|(c>>((16-n)&15));}"},
      {"_iror_", "unsigned int _iror_(unsigned int c, unsigned char n)"
                 "{n&=15;return (c>>n)|(c<<((16-n)&15));}"},
      {"_lrol_", "unsigned long _lrol_(unsigned long c, unsigned char n)"
                 "{n&=31;return (c<<n)|(c>>((32-n)&31));}"},
      {"_lror_", "unsigned long _lror_(unsigned long c, unsigned char n)"
                 "{n&=31;return (c>>n)|(c<<((32-n)&31));}"},
  };

  void emit(std::string text, Kind kind = Kind::Punct) { out_.push_back({kind, std::move(text)}); }

  size_t next_significant(size_t i) const {
    while (i < toks_.size() && !significant(toks_[i])) ++i;
    return i;
  }

  // `sbit N = A ^ b;`, `sbit N = addr;`, `sfr N = addr;`, `sfr16 N = addr;`
  size_t declaration(size_t i) {
    const std::string& keyword = toks_[i].text;
    size_t name = next_significant(i + 1);
    size_t eq = next_significant(name + 1);
    if (name >= toks_.size() || toks_[name].kind != Kind::Ident || eq >= toks_.size() ||
        toks_[eq].text != "=") {
      emit("__" + keyword, Kind::Ident);  // let the compiler report what is wrong, on this line
      return i + 1;
    }
    std::vector<size_t> value;
    size_t k = eq + 1;
    for (; k < toks_.size() && toks_[k].text != ";" && toks_[k].kind != Kind::Directive; ++k)
      if (significant(toks_[k])) value.push_back(k);
    if (k >= toks_.size() || toks_[k].text != ";") {
      emit("__" + keyword, Kind::Ident);
      return i + 1;
    }
    const std::string& n = toks_[name].text;
    std::string address = keyword == "sbit" ? bit_address(value) : sfr_value(value, keyword, n);
    emit("__" + keyword + " __at (" + address + ") " + n + ";" + newlines_in(toks_, i, k + 1));
    return k + 1;
  }

  std::string joined(const std::vector<size_t>& idx) const {
    std::string s;
    for (size_t k : idx) s += toks_[k].text;
    return s;
  }

  std::optional<long> constant(size_t k) const {
    if (toks_[k].kind == Kind::Number) return number_value(toks_[k].text);
    auto it = sfrs_.find(toks_[k].text);
    if (it != sfrs_.end()) return it->second;
    return std::nullopt;
  }

  std::string bit_address(const std::vector<size_t>& v) const {
    if (v.size() == 1) {
      if (auto a = constant(v[0])) return hex2(static_cast<int>(*a));
    } else if (v.size() == 3 && toks_[v[1]].text == "^") {
      auto base = constant(v[0]);
      auto bit = toks_[v[2]].kind == Kind::Number ? number_value(toks_[v[2]].text) : std::nullopt;
      if (base && bit) return hex2(static_cast<int>(*base + *bit));
    }
    // Not a constant we know: the compiler reports it on this line.
    std::string s;
    for (size_t k : v) s += toks_[k].text == "^" ? std::string("+") : toks_[k].text;
    return s;
  }

  std::string sfr_value(const std::vector<size_t>& v, const std::string& keyword,
                        const std::string& name) {
    std::optional<long> a = v.size() == 1 ? constant(v[0]) : std::nullopt;
    if (keyword == "sfr16") {
      // Keil names the low byte; SDCC wants the high byte's address in the upper half.
      if (a) return hex4(static_cast<int>(((*a + 1) << 8) | *a));
      std::string e = "(" + joined(v) + ")";
      return "((" + e + "+1)<<8)|" + e;
    }
    if (a) {
      sfrs_[name] = static_cast<int>(*a);
      return hex2(static_cast<int>(*a));
    }
    return joined(v);
  }

  // `type name[...] _at_ addr;` -> `type __at (addr) name[...];`
  size_t at_clause(size_t i) {
    std::vector<size_t> addr;
    size_t k = i + 1;
    for (; k < toks_.size() && toks_[k].text != ";" && toks_[k].text != "," &&
           toks_[k].kind != Kind::Directive;
         ++k)
      if (significant(toks_[k])) addr.push_back(k);
    // blanks before `_at_` go with it; only their line breaks stay
    if (!out_.empty() && out_.back().kind == Kind::Space)
      out_.back().text = newlines_in(out_, out_.size() - 1, out_.size());
    // find the declarator name in what was emitted: skip trailing blanks and [..] groups
    size_t pos = out_.size();
    int depth = 0;
    while (pos > 0) {
      const Token& o = out_[pos - 1];
      if (o.text == "]") ++depth;
      else if (o.text == "[") --depth;
      else if (depth == 0 && o.kind == Kind::Ident) break;
      --pos;
    }
    if (pos == 0 || addr.empty()) {
      emit("__at", Kind::Ident);
      return i + 1;
    }
    out_.insert(out_.begin() + static_cast<long>(pos - 1),
                Token{Kind::Punct, "__at (" + joined(addr) + ") "});
    emit(newlines_in(toks_, i, k), Kind::Space);
    return k;
  }

  std::string rotate_definitions(const std::string& text) const {
    if (used_rotates_.empty()) return "";
    std::string defs = text.empty() || text.back() == '\n' ? "" : "\n";
    for (const std::string& name : used_rotates_) defs += kRotates.at(name) + "\n";
    return defs;
  }

  std::vector<Token> toks_;
  std::vector<Token> out_;
  std::map<std::string, int, std::less<>> sfrs_;
  std::set<std::string> used_rotates_;
};

std::string register_header(bool with_8052) {
  std::string h = with_8052 ? "/* 8052 special function registers and bits */\n"
                            : "/* 8051 special function registers and bits */\n";
  h += with_8052 ? "#ifndef BRIVALE_REG52_H\n#define BRIVALE_REG52_H\n"
                 : "#ifndef BRIVALE_REG51_H\n#define BRIVALE_REG51_H\n";
  std::map<std::string_view, int> addr;
  for (const Sfr& s : kSfrs) {
    addr[s.name] = s.address;
    if (with_8052 || !s.only_8052) h += "__sfr __at (" + hex2(s.address) + ") " + s.name + ";\n";
  }
  for (const Bit& b : kBits)
    if (with_8052 || !b.only_8052)
      h += "__sbit __at (" + hex2(addr[b.sfr] + b.bit) + ") " + b.name + ";\n";
  // single port pins by the names the I/O blocks offer: P0_0 .. P3_7
  for (int port = 0; port < 4; ++port)
    for (int bit = 0; bit < 8; ++bit)
      h += "__sbit __at (" + hex2(0x80 + 0x10 * port + bit) + ") P" + std::to_string(port) + "_" +
           std::to_string(bit) + ";\n";
  h += "#endif\n";
  return h;
}

}  // namespace

int sfr_address(std::string_view name) {
  for (const Sfr& s : kSfrs)
    if (name == s.name) return s.address;
  return -1;
}

std::string to_sdcc(std::string_view keil_text) { return Translator(keil_text).run(); }

std::vector<HeaderFile> compat_headers() {
  return {
      {"reg51.h", register_header(false)},
      {"reg52.h", register_header(true)},
      {"intrins.h",
       "#ifndef BRIVALE_INTRINS_H\n#define BRIVALE_INTRINS_H\n"
       "#define _nop_() __asm__(\"nop\")\n"
       "#define _testbit_(b) ((b) ? ((b) = 0, 1) : 0)\n"
       "unsigned char _crol_(unsigned char c, unsigned char n);\n"
       "unsigned char _cror_(unsigned char c, unsigned char n);\n"
       "unsigned int _irol_(unsigned int c, unsigned char n);\n"
       "unsigned int _iror_(unsigned int c, unsigned char n);\n"
       "unsigned long _lrol_(unsigned long c, unsigned char n);\n"
       "unsigned long _lror_(unsigned long c, unsigned char n);\n"
       "#endif\n"},
      {"absacc.h",
       "#ifndef BRIVALE_ABSACC_H\n#define BRIVALE_ABSACC_H\n"
       "#define CBYTE ((unsigned char volatile __code *) 0)\n"
       "#define DBYTE ((unsigned char volatile __data *) 0)\n"
       "#define PBYTE ((unsigned char volatile __pdata *) 0)\n"
       "#define XBYTE ((unsigned char volatile __xdata *) 0)\n"
       "#define CWORD ((unsigned int volatile __code *) 0)\n"
       "#define DWORD ((unsigned int volatile __data *) 0)\n"
       "#define PWORD ((unsigned int volatile __pdata *) 0)\n"
       "#define XWORD ((unsigned int volatile __xdata *) 0)\n"
       "#endif\n"},
  };
}

}  // namespace brivale::keil
