#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "keil_dialect.h"

namespace {

using brivale::keil::to_sdcc;

struct Case {
  const char* keil;
  const char* sdcc;
};

// Each line of Keil dialect and what SDCC must be given instead.
const Case kCases[] = {
    {"sbit LED=P1^0;", "__sbit __at (0x90) LED;"},
    {"sbit  SDA = P3 ^ 7 ;", "__sbit __at (0xB7) SDA;"},
    {"sbit X=0x93;", "__sbit __at (0x93) X;"},
    {"sbit Y=0x90^5;", "__sbit __at (0x95) Y;"},
    {"sbit E=IE^7;", "__sbit __at (0xAF) E;"},
    {"sfr P4=0xE8;", "__sfr __at (0xE8) P4;"},
    {"sfr P4=0xE8;\nsbit P4_1=P4^1;", "__sfr __at (0xE8) P4;\n__sbit __at (0xE9) P4_1;"},
    {"sfr16 T2=0xCC;", "__sfr16 __at (0xCDCC) T2;"},
    {"sfr16 DPTR=0x82;", "__sfr16 __at (0x8382) DPTR;"},
    {"void t(void) interrupt 1 using 2", "void t(void) __interrupt 1 __using 2"},
    {"unsigned char code tab[2]={1,2};", "unsigned char __code tab[2]={1,2};"},
    {"unsigned char data a; unsigned char idata b;", "unsigned char __data a; unsigned char __idata b;"},
    {"unsigned char xdata c; unsigned char pdata d;", "unsigned char __xdata c; unsigned char __pdata d;"},
    {"bit flag=0;", "__bit flag=0;"},
    {"int f(int a) reentrant", "int f(int a) __reentrant"},
    {"unsigned char xdata buf[16] _at_ 0x1000;", "unsigned char __xdata __at (0x1000) buf[16];"},
    {"#include <REG52.H>", "#include <reg52.h>"},
    {"#include \"intrins.h\"", "#include <intrins.h>"},
    {"#include <stdio.h>", "#include <stdio.h>"},
    {"#define XB ((unsigned char volatile xdata *)0)", "#define XB ((unsigned char volatile __xdata *)0)"},
    {"#pragma asm\nnop\n#pragma endasm", "__asm\nnop\n__endasm;"},
    // words inside comments and strings are left alone
    {"/* code data bit */ char *s=\"xdata sbit\"; // interrupt 1",
     "/* code data bit */ char *s=\"xdata sbit\"; // interrupt 1"},
    // identifiers that merely contain a keyword are left alone
    {"int codes, bitmap, mydata;", "int codes, bitmap, mydata;"},
    // a GBK string whose trail byte is a backslash does not swallow the closing quote
    {"char *m=\"\xD5\\\"; bit b;", "char *m=\"\xD5\\\"; __bit b;"},
};

TEST(KeilDialect, TranslatesEachConstruct) {
  for (const Case& c : kCases) EXPECT_EQ(to_sdcc(c.keil), c.sdcc) << "for: " << c.keil;
}

TEST(KeilDialect, KeepsEveryLineOnItsLine) {
  const std::string keil =
      "#include <reg52.h>\n"
      "sbit A=\n   P1^3;\n"        // a declaration over two lines
      "unsigned char xdata buf[4]\n _at_ 0x20;\n"
      "/* two\nlines */ bit f;\n"
      "void isr(void) interrupt 2\n{\n}\n";
  const std::string out = to_sdcc(keil);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(keil.begin(), keil.end(), '\n'));
  EXPECT_EQ(out,
            "#include <reg52.h>\n"
            "__sbit __at (0x93) A;\n\n"
            "unsigned char __xdata __at (0x20) buf[4]\n;\n"
            "/* two\nlines */ __bit f;\n"
            "void isr(void) __interrupt 2\n{\n}\n");
}

TEST(KeilDialect, AppendsUsedRotatesAfterTheLastLine) {
  const std::string keil = "#include <intrins.h>\nvoid main(void){P1=_crol_(P1,1);_nop_();}";
  const std::string out = to_sdcc(keil);
  ASSERT_EQ(out.rfind(keil, 0), 0u);  // the user's lines come first, unchanged
  const std::string tail = out.substr(keil.size());
  EXPECT_NE(tail.find("unsigned char _crol_("), std::string::npos);
  EXPECT_EQ(tail.find("_cror_"), std::string::npos);
  EXPECT_EQ(to_sdcc("int x;").find("_crol_"), std::string::npos);
}

TEST(KeilDialect, UnknownSbitBaseIsLeftForTheCompilerToReport) {
  // The compiler then names the unknown register on the user's line.
  EXPECT_EQ(to_sdcc("sbit Q=PX^1;"), "__sbit __at (PX+1) Q;");
}

TEST(KeilDialect, HeadersDeclareTheRegisterMap) {
  std::string reg52, reg51;
  for (const auto& h : brivale::keil::compat_headers()) {
    if (h.name == "reg52.h") reg52 = h.text;
    if (h.name == "reg51.h") reg51 = h.text;
  }
  EXPECT_NE(reg52.find("__sfr __at (0x90) P1;"), std::string::npos);
  EXPECT_NE(reg52.find("__sbit __at (0x99) TI;"), std::string::npos);
  EXPECT_NE(reg52.find("__sbit __at (0xCA) TR2;"), std::string::npos);
  EXPECT_NE(reg52.find("__sbit __at (0xB2) P3_2;"), std::string::npos);
  EXPECT_NE(reg52.find("__sfr __at (0xCB) RCAP2H;"), std::string::npos);
  EXPECT_EQ(reg51.find("T2CON"), std::string::npos);
  EXPECT_EQ(brivale::keil::sfr_address("SCON"), 0x98);
  EXPECT_EQ(brivale::keil::sfr_address("NOPE"), -1);
}

}  // namespace
