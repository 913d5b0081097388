// The pieces of the Keil translation, each on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keil_addresses.h"
#include "keil_asm.h"
#include "keil_macros.h"
#include "keil_printf.h"
#include "keil_program.h"
#include "keil_supplied.h"
#include "keil_tokens.h"
#include "keil_volatile.h"

namespace {

using namespace brivale::keil;

std::string joined(const std::vector<Token>& toks) {
  std::string s;
  for (const Token& t : toks) s += t.text;
  return s;
}

// Gives the line each token starts on, counting from 1, plus one last entry for the end of the
// text, so the result is one longer than the token list. A token that holds newlines itself, such
// as a block comment or a continued directive, moves only the entries after it.
std::vector<int> lines_of(const std::vector<Token>& toks) {
  std::vector<int> at;
  int line = 1;
  for (const Token& t : toks) {
    at.push_back(line);
    line += newline_count(t.text);
  }
  at.push_back(line);
  return at;
}

TEST(KeilTokens, JoiningTheTokensGivesTheTextBack) {
  const std::string text =
      "#define X(a) \\\n  (a + 1) /* c */\n"
      "char *m = \"\xD5\\\"; // \xD6\xD0\n"
      "  #pragma asm\nunsigned int x=0x1FuL;/*\nlong*/y<<=2;";
  const std::vector<Token> toks = lex(text, true);
  EXPECT_EQ(joined(toks), text);
  EXPECT_EQ(toks[0].kind, Kind::Directive);
  // The backslash keeps both lines in one directive token, trailing comment included; the newline
  // that ends the directive stays outside it.
  EXPECT_EQ(toks[0].text, "#define X(a) \\\n  (a + 1) /* c */");
  size_t string_at = 0;
  while (toks[string_at].kind != Kind::String) ++string_at;
  // The bytes 0xD5 0x5C form one GBK character. Taken as a backslash, the second would escape the
  // closing quote and the string would run on into the comment behind it.
  EXPECT_EQ(toks[string_at].text, "\"\xD5\\\"");  // the GBK trail byte is no escape
  EXPECT_EQ(number_value("0x1FuL"), 31);
  EXPECT_EQ(pragma_text("#pragma  ASM "), "asm");
  EXPECT_EQ(included_name("#include <REG52.H>"), "reg52.h");
}

TEST(KeilProgram, FactsAreReadBeforeAnyRewrite) {
  const std::vector<Token> toks = lex(
      "#include <reg52.h>\n#include <stdio.h>\n#include <STC12C5A60S2.H>\n"
      "sbit LED = P1^0;\nbit flag;\nunsigned int v;\n"
      "void t0(void) interrupt 1 using 1 { flag = 1; }\n"
      "float half(float x) { return x / 2; }\n"
      "void main(void) { P0 = *((unsigned char *)&v); half(1); }\n",
      true);
  const ProgramFacts f = read_program(toks, lines_of(toks));
  EXPECT_EQ(f.sfrs.at("P1"), 0x90);
  // The program writes the pin as P1^0 and never as P1_0, yet P1_0 has to be known as a bit beside
  // the two declared here.
  EXPECT_TRUE(f.global_bits.count("LED") && f.global_bits.count("flag") && f.global_bits.count("P1_0"));
  EXPECT_EQ(f.chip.name, "STC12C5A60S2");
  EXPECT_TRUE(f.stdio);
  EXPECT_FALSE(f.own_putchar);
  EXPECT_TRUE(f.interrupts);
  EXPECT_TRUE(f.uses_float);
  EXPECT_EQ(f.defined, (std::set<std::string, std::less<>>{"half", "main", "t0"}));
  EXPECT_TRUE(f.calls.count("half"));
  // Reading an int through a char pointer depends on which byte comes first: Keil stores the high
  // byte first, SDCC the low one. The one such read is in main, after three includes, three
  // declarations and two functions, hence 9.
  ASSERT_EQ(f.byte_order.size(), 1u);
  EXPECT_EQ(f.byte_order[0].line, 9);

  // A routine counts as an interrupt by the keyword, not by a name like isr.
  const std::vector<Token> plain = lex("void isr(void) { }\nvoid main(void) { isr(); }\n", true);
  EXPECT_FALSE(read_program(plain, lines_of(plain)).interrupts);
}

TEST(KeilPrintf, ACallsFormatAndTheArgumentsItCasts) {
  const std::vector<Token> toks = lex("printf(\"%bu %bd\" \"%f\", a, f(b, c), x);", false);
  // The 0 is the index of the call's name; the last argument is true for sprintf, whose format
  // comes after the buffer. The comma inside f(b, c) must not split that argument, or x would no
  // longer line up with %f.
  const FormatCall call = read_format_call(toks, 0, false);
  EXPECT_EQ(call.literals.size(), 2u);
  EXPECT_FALSE(call.elsewhere);
  ASSERT_EQ(call.conversions.size(), 3u);
  ASSERT_EQ(call.byte_casts.size(), 1u);  // only %bu's argument; %bd loses its b
  // The pair is a half-open range: the argument's first token and the token just after its last.
  EXPECT_EQ(toks[call.byte_casts[0].first].text, "a");
  EXPECT_EQ(toks[call.byte_casts[0].second].text, ",");
  EXPECT_EQ(sdcc_format("\"%bu %02bd %bx\""), "\"%bu %02d %bx\"");

  const std::vector<Token> kept = lex("sprintf(buf, fmt, x);", false);
  EXPECT_TRUE(read_format_call(kept, 0, true).elsewhere);
  // A directive between the parentheses can change the argument list, so no conversions are
  // reported for such a call.
  const std::vector<Token> open = lex("printf(\"%bu\", a\n#if 1\n);", true);
  EXPECT_TRUE(read_format_call(open, 0, false).conversions.empty());
}

TEST(KeilSupplied, WhatTheProgramUsesWithoutWritingIt) {
  LibraryUse none;
  EXPECT_TRUE(supplied_functions(none).declarations.empty());
  EXPECT_TRUE(supplied_functions(none).definitions.empty());

  LibraryUse reads;
  // The supplied getchar waits through _getkey and echoes through putchar, so this one call needs
  // all three definitions.
  reads.calls = {"getchar"};
  Supplied s = supplied_functions(reads);
  EXPECT_NE(s.definitions.find("int putchar(int c){"), std::string::npos);
  EXPECT_NE(s.definitions.find("char _getkey(void){"), std::string::npos);
  EXPECT_NE(s.definitions.find("int getchar(void){"), std::string::npos);

  // What the program defines itself must not be supplied a second time. Its putchar is reported by
  // a flag, its _getkey by name in the defined set.
  LibraryUse own = reads;
  own.own_putchar = true;
  own.defined = {"_getkey"};
  s = supplied_functions(own);
  EXPECT_EQ(s.definitions.find("int putchar(int c){"), std::string::npos);
  EXPECT_EQ(s.definitions.find("char _getkey(void){"), std::string::npos);

  LibraryUse gets;
  gets.sized_gets = true;
  gets.bdata = true;
  s = supplied_functions(gets);
  EXPECT_EQ(s.declarations, "char *__brivale_gets(char *s,int n);");
  // No call to getchar is recorded here; it is supplied because the sized gets reads through it.
  EXPECT_NE(s.definitions.find("int getchar(void){"), std::string::npos);
  EXPECT_NE(s.definitions.find("__bit __brivale_bdata_guard;"), std::string::npos);

  // Beside interrupt routines, the UART functions switch the serial interrupt off while they
  // send or wait; without any, Keil's plain polling.
  LibraryUse beside = reads;
  beside.interrupts = true;
  s = supplied_functions(beside);
  EXPECT_NE(s.definitions.find("__sbit __at (0xAC) __brivale_ES;"), std::string::npos);
  // ES goes off before TI is touched. With it on, the program's serial routine could clear TI
  // first and leave the sender waiting for a flag that is already gone.
  EXPECT_NE(s.definitions.find("if(__brivale_ES){__brivale_ES=0;__brivale_TI=0;"), std::string::npos);
  // The same holds for RI; the former state of ES is saved in es before it is cleared.
  EXPECT_NE(s.definitions.find("__bit es=__brivale_ES;__brivale_ES=0;while(!__brivale_RI);"), std::string::npos);
  EXPECT_EQ(supplied_functions(reads).definitions.find("__brivale_ES"), std::string::npos);

  LibraryUse formats;
  formats.keil_sprintf = true;
  s = supplied_functions(formats);
  EXPECT_EQ(s.declarations, "int __brivale_sprintf(char *to,const char *f,...);");
  EXPECT_NE(s.definitions.find("static int __brivale_format("), std::string::npos);
  EXPECT_EQ(s.definitions.find("int __brivale_printf("), std::string::npos);
  EXPECT_NE(s.definitions.find("int putchar("), std::string::npos);  // the reader links printf
}

TEST(KeilAddresses, RegisterAndBitAddresses) {
  const Registers sfrs = {{"P1", 0x90}, {"TCON", 0x88}, {"SP", 0x81}};
  const BdataPlaces bdata = {{"flags", {0x21, 2}}};
  // A failed lookup tests false and leaves its reason here, so each message is checked right after
  // the call that sets it.
  std::string why;
  EXPECT_EQ(bit_address({"P1", "^", "3"}, sfrs, bdata, why), 0x93);
  // Bit-addressable RAM starts at 0x20 with eight bits to a byte, so byte 0x21 begins at bit
  // address 8 and its bit 9 is 8 + 9 = 17.
  EXPECT_EQ(bit_address({"flags", "^", "9"}, sfrs, bdata, why), 17);
  EXPECT_EQ(bit_address({"(", "TCON", "+", "0", ")", "^", "4"}, sfrs, bdata, why), 0x8C);
  EXPECT_FALSE(bit_address({"SP", "^", "1"}, sfrs, bdata, why));
  EXPECT_EQ(why, "寄存器地址0x81不能按位寻址（只有地址能被8整除的寄存器才有位地址）");
  EXPECT_EQ(register_address({"0x80", "+", "0x48"}, false, sfrs, why), 0xC8);
  EXPECT_FALSE(register_address({"0x40"}, false, sfrs, why));
  EXPECT_EQ(why, "特殊功能寄存器的地址0x40不在0x80～0xFF之间");
  EXPECT_FALSE(constant_value({"1", "/", "0"}, sfrs, why));
  EXPECT_EQ(why, "地址表达式中除以零");
}

TEST(KeilMacros, ExpansionIsBoundedAndFollowsDefines) {
  Macros m;
  m.define("#define BASE 0x80");
  m.define("#define PORT (BASE + 8)");
  m.define("#define LED P1_0");
  m.define("#define F(x) x");
  // BASE is expanded inside PORT's body too, but the sum stays as tokens and is not worked out.
  EXPECT_EQ(m.expand({"PORT"}), (std::vector<std::string>{"(", "0x80", "+", "8", ")"}));
  EXPECT_EQ(m.single_name("LED"), "P1_0");
  // F takes parameters, so its bare name stands for itself, as does a name that is no longer
  // defined.
  EXPECT_EQ(m.single_name("F"), "F");
  m.undefine("LED");
  EXPECT_EQ(m.single_name("LED"), "LED");
  // Each of the 16 macros A to P becomes three copies of the next, so A would grow to 3^16, about
  // 43 million tokens. The expansion must give up instead.
  for (char c = 'A'; c <= 'P'; ++c)
    m.define(std::string("#define ") + c + " " + char(c + 1) + " " + char(c + 1) + " " + char(c + 1));
  EXPECT_FALSE(m.expand({"A"}));
}

TEST(KeilVolatile, StaticObjectsOfOneDeclaration) {
  // A const base type gains no volatile, though a pointer variable to it does, after its star.
  // Functions, typedefs and __code objects come back unchanged.
  const struct {
    const char* declaration;
    // At file scope an object has static storage even without the keyword; inside a function only
    // a declaration that says static is changed.
    bool file_scope;
    const char* made;
  } cases[] = {
      {"static int n, *p;", true, "static volatile int n, *volatile p;"},
      {"int a[2] = {1, 2}; ", true, "volatile int a[2] = {1, 2}; "},
      {"const char *s;", true, "const char *volatile s;"},
      {"void (*h)(void);", true, "void (*volatile h)(void);"},
      {"int f(int x);", true, "int f(int x);"},
      {"typedef int T;", true, "typedef int T;"},
      {"static char k;", false, "static volatile char k;"},
      {"char k;", false, "char k;"},
      // a body is its type's: its members' qualifiers are not the object's
      {"static struct { const char *s; char n; } m, *p;", false,
       "static volatile struct { const char *s; char n; } m, *volatile p;"},
      {"struct tag { char a; } s;", true, "volatile struct tag { char a; } s;"},
      {"static union { char b; int i; } u;", false, "static volatile union { char b; int i; } u;"},
      {"struct { char a; } s;", false, "struct { char a; } s;"},
      {"typedef struct { char a; } T, *P;", true, "typedef struct { char a; } T, *P;"},
      {"static const struct { char a; } k = {1}, *p;", false,
       "static const struct { char a; } k = {1}, *volatile p;"},
      {"static struct { char a; } __code t[1] = {{1}};", false, "static struct { char a; } __code t[1] = {{1}};"},
  };
  for (const auto& c : cases) {
    std::vector<Token> out = lex(c.declaration, false);
    make_static_volatile(out, 0, c.file_scope);
    EXPECT_EQ(joined(out), c.made) << c.declaration;
  }
}

TEST(KeilAsm, A51NumbersAndTheCurrentAddress) {
  // The zero A51 wants before a leading hex letter goes along with the H suffix; the comment keeps
  // its text.
  EXPECT_EQ(a51_line(" MOV A,#0FFH ; 0FFH"), " MOV A,#0xFF ; 0FFH");
  EXPECT_EQ(a51_line(" JNB TI,$"), " JNB TI,.");
  // Here the dollar sign belongs to a local label; only one standing alone means the current
  // address.
  EXPECT_EQ(a51_line("00001$: SJMP 00001$"), "00001$: SJMP 00001$");
  EXPECT_EQ(a51_line(" DB '10H'"), " DB '10H'");
}

}  // namespace
