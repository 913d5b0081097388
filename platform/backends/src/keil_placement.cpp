/*
 * Rewrites a declaration, already split into its declarators, so that variables with `_at_` or
 * `bdata` get their address in front of the name. rewrite locates the name and address in each
 * part, works out one address text per declarator, then writes the tokens back without the old
 * address. Bdata addresses come from a counter that lasts across calls on the same object, so the
 * order of calls decides the layout. A declarator that cannot be placed adds a refusal to the
 * caller's list, and the text is still returned.
 */
#include "keil_placement.h"

#include <algorithm>

#include "keil_registers.h"

namespace brivale::keil {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

struct Declarator {
  size_t name = kNone;    // index of the declared name
  size_t at = kNone;      // index of `_at_`
  size_t at_end = kNone;  // end of its address
};

// The name is the last identifier outside brackets before `[`, `_at_` or `=`: `unsigned char x[4]`
// gives x. `bdata` is passed over, since it may stand after the name and would replace it. The
// address runs from `_at_` to `=` or the end of the tokens.
Declarator locate(const std::vector<Token>& p) {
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

std::string joined_significant(const std::vector<Token>& p, size_t from, size_t to) {
  std::string s;
  for (size_t k = from; k < to && k < p.size(); ++k)
    if (significant(p[k])) s += p[k].text;
  return s;
}

// The serial text block stores GBK bytes as negative numbers in an unsigned char array;
// give SDCC the same bytes without a conversion warning the user did not cause.
void unsigned_bytes(std::vector<Token>& p, size_t name) {
  // `{-80, 5}` becomes `{176, 5}`, as 256 - 80 is 176. Only -1 to -128 are changed, which gives
  // 255 to 128.
  for (size_t k = name + 1; k + 1 < p.size(); ++k) {
    if (p[k].text != "-" || p[k + 1].kind != Kind::Number) continue;
    std::optional<long> v = number_value(p[k + 1].text);
    if (!v || *v < 1 || *v > 128) continue;
    size_t before = k;
    while (before > 0 && !significant(p[before - 1])) --before;
    // The minus must follow `{` or `,`; in `3 - 1` it is a subtraction and stays.
    if (before == 0 || (p[before - 1].text != "{" && p[before - 1].text != ",")) continue;
    // The minus token is emptied and not erased, so the indexes that locate found in this part
    // stay valid.
    p[k].text.clear();
    p[k + 1].text = std::to_string(256 - *v);
  }
}

}  // namespace

void Placement::refuse(int line, const std::string& why) { refusals_->push_back({line, why}); }

// The size in bytes: 1, 2 or 4 by the type words, 3 for a pointer, times each array dimension.
// `long x[2]` gives 4 * 2 = 8. A dimension that has no value or is not positive gives -1.
int Placement::declarator_size(const std::vector<Token>& type_words, const std::vector<Token>& p, size_t name,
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
    std::optional<long> n = evaluate_(dim, why);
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

// parts needs at least one entry, because the first declarator supplies the type words and the
// `bdata` mark for the whole list.
std::string Placement::rewrite(std::vector<std::vector<Token>>& parts, int line, bool serial_text,
                           std::vector<Refusal>& refusals) {
  refusals_ = &refusals;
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
  // A trailing `*` belongs to the first declarator alone: `int *p, q` shares only `int`.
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
        // A variable may end at 0x30, the first address past the area, so all 16 bytes can be
        // used. A char placed first gets 0x20, an int after it 0x21 and 0x22. A refused variable
        // does not move the counter, so a smaller one after it can still fit.
        bdata_[n] = {bdata_next_, size};
        at[j] = hex_byte(bdata_next_);
        bdata_next_ += size;
      }
    }
    if (serial_text) unsigned_bytes(parts[j], d.name);
  }
  // `__at` applies to a single name, so one address in a list is enough to have the list written
  // as separate declarations.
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

}  // namespace brivale::keil
