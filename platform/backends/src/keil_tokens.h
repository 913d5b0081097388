// Reading the dialect's text: a lexer that keeps every byte (joining the tokens gives the input
// back) and the small text helpers the translation's pieces share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivale::keil {

enum class Kind { Space, Comment, String, Ident, Number, Punct, Directive };

struct Token {
  Kind kind;
  std::string text;
};

// With `directives`, a `#` first on its line starts a Directive token that runs to the end of
// the line, continuations included. GBK characters stay whole, also inside quotes.
std::vector<Token> lex(std::string_view s, bool directives);

bool ident_start(char c);
bool ident_char(char c);
bool significant(const Token& t);  // neither blank nor comment
// The first significant token at or after i (toks.size() when none), and a token's text or "".
size_t next_significant(const std::vector<Token>& toks, size_t i);
std::string text_at(const std::vector<Token>& toks, size_t i);

int newline_count(const std::string& s);
// As many line feeds as tokens [from, to) hold, to keep later lines on their lines.
std::string newlines_in(const std::vector<Token>& toks, size_t from, size_t to);

// A C integer constant (suffixes allowed), or nothing.
std::optional<long> number_value(std::string_view text);
std::string lower(std::string_view s);
std::string trim(std::string s);

// The words of a construct on one line, for a message.
std::string construct_text(const std::vector<Token>& toks, size_t from, size_t to);

// The word after `#` in a directive line; *end is where it ends.
std::string directive_word(const std::string& line, size_t* end = nullptr);
// The lower-case name in `#include <NAME>` or `#include "NAME"`, or empty.
std::string included_name(const std::string& line, size_t* open = nullptr, size_t* close = nullptr);
// The lower-case text after `#pragma`, or empty.
std::string pragma_text(const std::string& line);

}  // namespace brivale::keil
