// The translation's and SDCC's messages as the build shows them, in Chinese.
#include "keil_messages.h"

#include <cstdlib>
#include <regex>
#include <sstream>

namespace brivale::keil {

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

}  // namespace brivale::keil
