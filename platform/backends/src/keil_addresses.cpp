#include "keil_addresses.h"

#include <cctype>

#include "keil_registers.h"
#include "keil_tokens.h"

namespace brivale::keil {
namespace {

class ConstantExpression {
 public:
  ConstantExpression(const std::vector<std::string>& t,
                     const Registers& sfrs)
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
  const Registers& sfrs_;
  size_t p_ = 0;
  int nesting_ = 0;
  std::string why_;
};

}  // namespace

std::optional<long> constant_value(const std::vector<std::string>& t, const Registers& sfrs,
                                   std::string& why) {
  ConstantExpression e(t, sfrs);
  std::optional<long> v = e.value();
  if (!v) why = e.why();
  return v;
}

std::optional<long> register_address(const std::vector<std::string>& value, bool wide,
                                     const Registers& sfrs, std::string& why) {
  std::optional<long> a = constant_value(value, sfrs, why);
  if (!a) return a;
  if (*a < 0x80 || *a > (wide ? 0xFE : 0xFF)) {
    why = "特殊功能寄存器的地址" + hex_byte(*a) + "不在0x80～0xFF之间";
    return std::nullopt;
  }
  return a;
}

std::optional<long> bit_address(const std::vector<std::string>& value, const Registers& sfrs,
                                const BdataPlaces& bdata, std::string& why) {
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
    std::optional<long> a = constant_value(value, sfrs, why);
    if (a && (*a < 0 || *a > 0xFF)) {
      why = "位地址" + hex_byte(*a) + "不在0x00～0xFF之间";
      return std::nullopt;
    }
    return a;
  }
  std::vector<std::string> base(value.begin(), value.begin() + static_cast<long>(caret));
  std::vector<std::string> bit(value.begin() + static_cast<long>(caret) + 1, value.end());
  std::optional<long> n = constant_value(bit, sfrs, why);
  if (!n) return n;
  if (base.size() == 1 && bdata.count(base[0])) {
    const BdataPlace& b = bdata.at(base[0]);
    if (*n < 0 || *n >= b.size * 8) {
      why = "位序号" + std::to_string(*n) + "超出变量" + base[0] + "的范围0～" +
            std::to_string(b.size * 8 - 1);
      return std::nullopt;
    }
    // bit n of the value: SDCC keeps the low byte first
    return (b.address - 0x20) * 8 + *n;
  }
  std::optional<long> a = constant_value(base, sfrs, why);
  if (!a) return a;
  if (*n < 0 || *n > 7) {
    why = "位序号" + std::to_string(*n) + "超出范围0～7";
    return std::nullopt;
  }
  if (*a >= 0x20 && *a <= 0x2F) return (*a - 0x20) * 8 + *n;
  if (*a >= 0x80 && *a <= 0xFF && *a % 8 == 0) return *a + *n;
  if (*a >= 0x80 && *a <= 0xFF)
    why = "寄存器地址" + hex_byte(*a) + "不能按位寻址（只有地址能被8整除的寄存器才有位地址）";
  else
    why = "地址" + hex_byte(*a) + "不在可按位寻址的范围内";
  return std::nullopt;
}

}  // namespace brivale::keil
