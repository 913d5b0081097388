#include "keil_tokens.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace brivale::keil {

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

size_t next_significant(const std::vector<Token>& toks, size_t i) {
  while (i < toks.size() && !significant(toks[i])) ++i;
  return i;
}

std::string text_at(const std::vector<Token>& toks, size_t i) {
  return i < toks.size() ? toks[i].text : std::string();
}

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

std::string directive_word(const std::string& line, size_t* end) {
  size_t p = line.find_first_not_of(" \t", 1);
  if (p == std::string::npos) return {};
  size_t e = p;
  while (e < line.size() && ident_char(line[e])) ++e;
  if (end) *end = e;
  return line.substr(p, e - p);
}

std::string included_name(const std::string& line, size_t* open, size_t* close) {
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

}  // namespace brivale::keil
