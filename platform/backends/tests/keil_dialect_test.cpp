#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keil_dialect.h"
#include "keil_messages.h"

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
    {"#include <string.h>", "#include <string.h>"},
    {"#include <AT89X52.H>", "#include <at89x52.h>"},
    {"#include <REGX52.H>", "#include <regx52.h>"},
    {"#include \"RegX51.h\"", "#include <regx51.h>"},
    {"#include <MATH.H>", "#include <math.h>"},
    {"#include \"STC12C5A60S2.H\"", "#include <stc12c5a60s2.h>"},
    // register declarations written through macros and address expressions
    {"#define KEY_PORT P3\nsbit K1 = KEY_PORT^2;", "#define KEY_PORT P3\n__sbit __at (0xB2) K1;"},
    {"#define LED P1^0\nsbit l = LED;", "#define LED P1^0\n__sbit __at (0x90) l;"},
    {"#define BASE 0xC0\nsfr P5 = BASE + 8;\nsbit P5_2 = P5^2;",
     "#define BASE 0xC0\n__sfr __at (0xC8) P5;\n__sbit __at (0xCA) P5_2;"},
    {"#define A 0x80\n#define B (A|0x10)\nsbit Z = B ^ (1<<2);", "#define A 0x80\n#define B (A|0x10)\n__sbit __at (0x94) Z;"},
    {"sbit R = 0x2F^7;", "__sbit __at (0x7F) R;"},  // a byte of the bit-addressable RAM
    {"#include <STC12C5A60S2.H>\nsbit CS=P4^0;", "#include <stc12c5a60s2.h>\n__sbit __at (0xC0) CS;"},
    // bdata: the bottom of the bit-addressable area, bits by their value (SDCC: low byte first);
    // SDCC's own bits are kept above them
    {"unsigned char bdata flags;\nsbit f0 = flags^0;\nsbit f7 = flags^7;",
     "unsigned char __data __at (0x20) flags;\n__sbit __at (0x00) f0;\n__sbit __at (0x07) f7;\n"
     "__bit __brivale_bdata_guard;\n"},
    {"int bdata w, bdata_x;\nsbit w15 = w^15;",
     "int __data __at (0x20) w; int __data __at (0x22) bdata_x;\n__sbit __at (0x0F) w15;\n"
     "__bit __brivale_bdata_guard;\n"},
    {"bdata unsigned char arr[2];\nsbit a9 = arr^9;",
     "__data unsigned char __at (0x20) arr[2];\n__sbit __at (0x09) a9;\n"
     "__bit __brivale_bdata_guard;\n"},
    // several `_at_` declarators: one declaration each, on the same line
    {"unsigned char xdata a _at_ 0x100, b[4] _at_ 0x200;",
     "unsigned char __xdata __at (0x100) a; unsigned char __xdata __at (0x200) b[4];"},
    {"unsigned char xdata c _at_ 0x100, d;", "unsigned char __xdata __at (0x100) c; unsigned char __xdata d;"},
    {"unsigned char xdata p, q;", "unsigned char __xdata p, q;"},
    // function pointers to code, memory-model attributes
    {"void (code *fp)(void);", "void ( *fp)(void);"},
    {"typedef void (code *handler)(void);", "typedef void ( *handler)(void);"},
    {"void f(void) large {", "void f(void)  {"},
    {"int g(int a) small reentrant;", "int g(int a)  __reentrant;"},
    {"void h(void) compact using 1 {", "void h(void)  __using 1 {"},
    {"void m(void) { if (x) large = 1; small++; }", "void m(void) { if (x) large = 1; small++; }"},
    // a function with interrupts off: the pragma line stays, empty
    {"#pragma disable\nvoid f(void)\n{\n}", "\nvoid f(void)\n __critical{\n}"},
    {"#pragma disable\nvoid g(void) interrupt 1 using 2 { }",
     "\nvoid g(void) __interrupt 1 __using 2  __critical{ }"},
    // printf's char conversions
    {"printf(\"%bd %bu %02bX %c %bc%%bd\", a, b, c, d, e);",
     "printf(\"%d %bu %02bX %c %c%%bd\", a, (char)(b), (char)(c), d, e);"},
    {"sprintf(buf, \"%*bu\", w, f(x, y));", "sprintf(buf, \"%*bu\", w, (char)(f(x, y)));"},
    // a program's own putchar in Keil's form takes SDCC's types
    {"char putchar(char c)\n{", "int putchar(int c)\n{"},
    {"extern unsigned char putchar(unsigned char);", "extern int  putchar(int );"},
    {"int putchar(int c);", "int putchar(int c);"},
    {"int putchar(int);\nvoid f(void){ putchar('a'); }", "int putchar(int);\nvoid f(void){ putchar('a'); }"},
    // the serial text block's GBK bytes: the same bytes, without a conversion warning
    {"uchar code zelkor_com_array_name_1[4]={-42,-48,-50,-60};",
     "uchar __code zelkor_com_array_name_1[4]={214,208,206,196};"},
    {"signed char t[2]={-42,-48};", "signed char t[2]={-42,-48};"},
    {"#define XB ((unsigned char volatile xdata *)0)", "#define XB ((unsigned char volatile __xdata *)0)"},
    // assembly goes through as written, each line marked with its C line for error messages
    {"#pragma asm\nnop\n  MOV A,#data ; x\n\n#pragma endasm", "__asm\nnop ;@C2\n  MOV A,#data ; x ;@C3\n\n__endasm;"},
    // `~` of a bit is its complement, as Keil gives it; of anything else it stays
    {"sbit LED=P1^0;\nbit f;\nvoid m(void){ LED=~LED; f = ~ /*c*/ f; P1=~P1; TI=~TI; }",
     "__sbit __at (0x90) LED;\n__bit f;\nvoid m(void){ LED=!LED; f = ! /*c*/ f; P1=~P1; TI=~TI; }"},
    {"#include <reg52.h>\n#define K LED\nsbit LED=P1^0;\nvoid m(void){ K=~K; TI=~TI; }",
     "#include <reg52.h>\n#define K LED\n__sbit __at (0x90) LED;\nvoid m(void){ K=!K; TI=!TI; }"},
    {"sbit LED=P1^0;\n#define FLIP() LED = ~ LED; P1=~P1\n", "__sbit __at (0x90) LED;\n#define FLIP() LED = ! LED; P1=~P1\n"},
    // a local bit, in its own block and the blocks inside it only
    {"void m(void){ bit a, b = 0; static bit c; unsigned char d; a=~a; b=~b; c=~c; d=~d; { bit e; e=~e; a=~a; } e=~e; }\n"
     "void n(void){ unsigned char a; a=~a; }",
     "void m(void){ __bit a, b = 0; static __bit c; unsigned char d; a=!a; b=!b; c=!c; d=~d; { __bit e; e=!e; a=!a; } e=~e; }\n"
     "void n(void){ unsigned char a; a=~a; }"},
    // a bit parameter, in its function's body only
    {"bit g(bit p, char q);\nbit f(unsigned char c, bit p)\n{ p=~p; c=~c; return p; }\nvoid h(char p){ p=~p; }",
     "__bit g(__bit p, char q);\n__bit f(unsigned char c, __bit p)\n{ p=!p; c=~c; return p; }\nvoid h(char p){ p=~p; }"},
    // a negative constant into a register takes the byte it stands for, without a warning
    {"TH0=-196; TL0 = -80; x=-3; P1-=-1; TH1==-1; s.P1=-2;",
     "TH0=(unsigned char)-196; TL0 = (unsigned char)-80; x=-3; P1-=-1; TH1==-1; s.P1=-2;"},
    // with an interrupt routine in the program, every object of static storage that is not
    // const or code is read again at every use; a pointer itself is
    {"unsigned char f, g;\nvoid t(void) interrupt 1 { f=1; }",
     "volatile unsigned char f, g;\nvoid t(void) __interrupt 1 { f=1; }"},
    {"unsigned char f, g;\nvoid t(void) { f=1; }", "unsigned char f, g;\nvoid t(void) { f=1; }"},
    {"static int n = 0;\nextern bit done;\nvoid mark(void){ static char k; char a; static code char c = 1; k=a; }\n"
     "void t(void) interrupt 1 { static unsigned char *q; n++; }",
     "static volatile int n = 0;\nextern volatile __bit done;\n"
     "void mark(void){ static volatile char k; char a; static __code char c = 1; k=a; }\n"
     "void t(void) __interrupt 1 { static unsigned char *volatile q; n++; }"},
    {"unsigned char *p, c;\nvoid t(void) interrupt 4 { *p++ = SBUF; }",
     "volatile unsigned char *volatile p, c;\nvoid t(void) __interrupt 4 { *p++ = SBUF; }"},
    {"unsigned char xdata * data ptr, idata *ip;\nvoid t(void) interrupt 4 { *ptr++ = SBUF; }",
     "unsigned char __xdata * volatile __data ptr, __idata *volatile ip;\nvoid t(void) __interrupt 4 { *ptr++ = SBUF; }"},
    {"char code *msg; unsigned char code * code row = 0; volatile char xdata *vp; const char *cp;\n"
     "void t(void) interrupt 1 { }",
     "char __code *volatile msg; unsigned char __code * __code row = 0; volatile char __xdata *volatile vp; const char *volatile cp;\n"
     "void t(void) __interrupt 1 { }"},
    {"int x; unsigned char code tab[2]={1,2}; const int k = 3; char *const cp = 0;\nvoid t(void) interrupt 1 { }",
     "volatile int x; unsigned char __code tab[2]={1,2}; const int k = 3; char *const cp = 0;\nvoid t(void) __interrupt 1 { }"},
    // pointers declared inside brackets: to functions, to arrays; prototypes stay as they are
    {"void (*handler)(void), (code *fp)(char c), (*table[2])(void) = {a, b};\nchar (*row)[4];\n"
     "void (*pick(char n))(void);\nvoid t(void) interrupt 1 { handler(); }",
     "void (*volatile handler)(void), ( *volatile fp)(char c), (*volatile table[2])(void) = {a, b};\nchar (*volatile row)[4];\n"
     "void (*pick(char n))(void);\nvoid t(void) __interrupt 1 { handler(); }"},
    {"void (code *handlers[])(void) = {a, b};\nvoid t(void) interrupt 1 { }",
     "void ( *volatile handlers[])(void) = {a, b};\nvoid t(void) __interrupt 1 { }"},
    {"bit ready;\n#define uchar unsigned char\nuchar n;\nvoid t(void) interrupt 0 { }",
     "volatile __bit ready;\n#define uchar unsigned char\nvolatile uchar n;\nvoid t(void) __interrupt 0 { }"},
    // a type or constant declared with braces is left as it is; a variable after a function too
    {"typedef struct { unsigned char len; } Msg, *PMsg;\nMsg rx;\nvoid t(void) interrupt 4 { Msg m; PMsg p; m.len = 1; rx.len++; }",
     "typedef struct { unsigned char len; } Msg, *PMsg;\nvolatile Msg rx;\nvoid t(void) __interrupt 4 { Msg m; PMsg p; m.len = 1; rx.len++; }"},
    {"code struct { char a; } tab[1] = {{1}};\nconst char *name(void) { return 0; }\nchar n;\n"
     "void t(void) interrupt 1 { n = tab[0].a; }",
     "__code struct { char a; } tab[1] = {{1}};\nconst char *name(void) { return 0; }\nvolatile char n;\n"
     "void t(void) __interrupt 1 { n = tab[0].a; }"},
    // a body written in the declaration is its type's: the names after it are the objects
    {"void f(void){ static struct { unsigned char ready; struct { char q; } in; } s; if (s.ready) { s.ready = 0; }\n"
     "static struct tag { char a; } t, *p; static union { char b; int i; } u; static enum { A, B } e = A;\n"
     "struct { char a; } a; static const struct { char a; } k = {1}; static struct { char a; } code c[1] = {{1}};\n"
     "typedef struct { char a; } T; }\nvoid t(void) interrupt 1 { }",
     "void f(void){ static volatile struct { unsigned char ready; struct { char q; } in; } s; if (s.ready) { s.ready = 0; }\n"
     "static volatile struct tag { char a; } t, *volatile p; static volatile union { char b; int i; } u; static volatile enum { A, B } e = A;\n"
     "struct { char a; } a; static const struct { char a; } k = {1}; static struct { char a; } __code c[1] = {{1}};\n"
     "typedef struct { char a; } T; }\nvoid t(void) __interrupt 1 { }"},
    {"struct { unsigned char ready; } s, *sp;\nstatic union { char b; } u;\nconst struct { char a; } k = {1}, *kp;\n"
     "void t(void) interrupt 1 { }",
     "volatile struct { unsigned char ready; } s, *volatile sp;\nstatic volatile union { char b; } u;\n"
     "const struct { char a; } k = {1}, *volatile kp;\nvoid t(void) __interrupt 1 { }"},
    {"void f(void){ static struct { char a; } s; }", "void f(void){ static struct { char a; } s; }"},
    // A51's numbers in assembly take the C form
    {"#pragma asm\n MOV A,#10H\n MOV R0,#0FFH ; 0FFH\n ORL A,#101B\n MOV B,#17Q\n MOV R1,#99D\n MOV R2,#R3H\n JNB TI,$\n00001$: SJMP 00001$\n#pragma endasm",
     "__asm\n MOV A,#0x10 ;@C2\n MOV R0,#0xFF ; 0FFH ;@C3\n ORL A,#0x5 ;@C4\n MOV B,#0xF ;@C5\n"
     " MOV R1,#0x63 ;@C6\n MOV R2,#R3H ;@C7\n JNB TI,. ;@C8\n00001$: SJMP 00001$ ;@C9\n__endasm;"},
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
            "volatile unsigned char __xdata __at (0x20) buf[4]\n;\n"
            "/* two\nlines */ volatile __bit f;\n"
            "void isr(void) __interrupt 2\n{\n}\n");
}

TEST(KeilDialect, RotatesAreInlineAndNothingIsAppended) {
  const std::string keil = "#include <intrins.h>\n#define R(x) _crol_(x,1)\nvoid main(void){P1=R(P1);_nop_();}";
  EXPECT_EQ(to_sdcc(keil), keil);
  std::string intrins;
  for (const auto& h : brivale::keil::compat_headers())
    if (h.name == "intrins.h") intrins = h.text;
  for (const char* name : {"_crol_", "_cror_", "_irol_", "_iror_", "_lrol_", "_lror_"})
    EXPECT_NE(intrins.find(std::string("inline unsigned ")), std::string::npos) << name;
  EXPECT_EQ(intrins.find("unsigned char _crol_(unsigned char c, unsigned char n);"), std::string::npos);
}

// A global bit or sbit tested with `_testbit_` becomes a call of one JBC on it, also inside a
// macro; the helpers go before the first declaration, on its line.
TEST(KeilDialect, TestbitOfAGlobalBitIsOneJbc) {
  const std::string keil =
      "#include <reg52.h>\n#include <intrins.h>\n"
      "#define TAKE() _testbit_(ready)\n"
      "#define FLAG ready\n"
      "bit ready, other = 1;\n"
      "void main(void){ bit mine; if(_testbit_(ready)) P1=0; if(TAKE()) P1=1;\n"
      "while(!_testbit_( TI ));\nif(_testbit_(FLAG)) P1=2; if(_testbit_(mine)) P1=3; }\n";
  const std::string out = to_sdcc(keil);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(keil.begin(), keil.end(), '\n'));
  EXPECT_NE(out.find("#define TAKE() __brivale_testbit_ready()\n"), std::string::npos) << out;
  EXPECT_NE(out.find("if(__brivale_testbit_ready()) P1=0;"), std::string::npos) << out;
  EXPECT_NE(out.find("while(!__brivale_testbit_TI());"), std::string::npos) << out;
  EXPECT_NE(out.find("if(__brivale_testbit_ready()) P1=2;"), std::string::npos) << out;
  // a local bit: no interrupt can reach it, the plain macro serves
  EXPECT_NE(out.find("if(_testbit_(mine)) P1=3;"), std::string::npos) << out;
  const std::string helper =
      "static __bit __brivale_testbit_ready(void) __naked{__asm__(\"\\tjbc\\t_ready,00001$\\n"
      "\\tclr\\tc\\n\\tret\\n00001$:\\n\\tsetb\\tc\\n\\tret\");}";
  EXPECT_NE(out.find(helper + "__bit ready, other = 1;\n"), std::string::npos) << out;
  EXPECT_NE(out.find("#define FLAG ready\nstatic __bit __brivale_testbit_TI(void)"), std::string::npos) << out;
  EXPECT_EQ(out.find("__brivale_testbit_mine"), std::string::npos);
}

TEST(KeilDialect, TestbitHelpersGoWhereTheyAreCompiled) {
  EXPECT_NE(to_sdcc("#ifdef X\nint a;\n#endif\nbit f;\nvoid m(void){ _testbit_(f); }")
                .find("#endif\nstatic __bit __brivale_testbit_f(void)"),
            std::string::npos);
  EXPECT_NE(to_sdcc("#ifndef G\n#define G\nbit f;\nvoid m(void){ _testbit_(f); }\n#endif")
                .find("#define G\nstatic __bit __brivale_testbit_f(void)"),
            std::string::npos);
}

TEST(KeilDialect, StdioGetsKeilsPutcharUnlessTheProgramHasOne) {
  const std::string with = to_sdcc("#include <stdio.h>\nvoid main(void){ printf(\"x\"); }");
  EXPECT_EQ(with.rfind("#include <stdio.h>\nvoid main(void){ printf(\"x\"); }\n", 0), 0u);
  EXPECT_NE(with.find("int putchar(int c){"), std::string::npos);
  const std::string own =
      "#include <stdio.h>\nint putchar(int c){ return c; }\nvoid main(void){ printf(\"x\"); }";
  EXPECT_EQ(to_sdcc(own), own);
  EXPECT_EQ(to_sdcc("void main(void){}").find("putchar"), std::string::npos);
}

struct Refused {
  const char* keil;
  int line;
  const char* says;
};

// Constructs SDCC has no form for: the message names the construct and its line.
const Refused kRefused[] = {
    {"#include <reg52.h>\nsbit Q = PX^1;", 2, "无法翻译“sbit Q = PX^1;”：PX不是已知的特殊功能寄存器或常量"},
    {"#define PORT P9\nsbit Q = PORT^1;", 2, "P9不是已知的特殊功能寄存器或常量"},
    {"sbit Q = TMOD^1;", 1, "寄存器地址0x89不能按位寻址"},
    {"sbit Q = P1^8;", 1, "位序号8超出范围0～7"},
    {"sbit Q = 0x40^1;", 1, "地址0x40不在可按位寻址的范围内"},
    {"sfr S = 0x20;", 1, "特殊功能寄存器的地址0x20不在0x80～0xFF之间"},
    {"sfr S = 0x90 / 0;", 1, "除以零"},
    {"sfr S = 0xFFFFFFFF * 0xFFFFFFFF * 0xFFFF;", 1, "地址表达式的值超出范围"},
    {"sfr S = 99999999999999999999999;", 1, "不是地址"},
    {"sbit Q = (P1 ^ 2;", 1, "括号不配对"},
    {"unsigned char bdata b;\nsbit Q = b^8;", 2, "位序号8超出变量b的范围0～7"},
    {"unsigned char bdata big[17];", 1, "bdata变量合计超过位寻址区（0x20～0x2F）的16个字节"},
    {"unsigned char bdata big[0x100000000*0x100][0x100000000*0x100];", 1, "bdata变量合计超过位寻址区"},
    {"long bdata a[3];\nlong bdata b, c;", 2, "无法翻译bdata变量c"},
    {"void job(void) _task_ 1 { }", 1, "无法翻译“_task_”：RTX51操作系统的任务函数"},
    {"void f(void) alien;", 1, "无法翻译“alien”"},
    {"int x;\n#pragma disable\nint y;", 2, "“#pragma disable”后面没有函数定义"},
    {"unsigned char xdata z _at_ ;", 1, "无法翻译“_at_”：z后面缺少地址"},
};

TEST(KeilDialect, RefusesWhatSdccHasNoFormFor) {
  for (const Refused& r : kRefused) {
    const brivale::keil::Translation t = brivale::keil::translate(r.keil);
    ASSERT_EQ(t.refusals.size(), 1u) << r.keil << "\n" << t.text;
    EXPECT_EQ(t.refusals[0].line, r.line) << r.keil;
    EXPECT_NE(t.refusals[0].text.find(r.says), std::string::npos) << r.keil << "\n" << t.refusals[0].text;
    EXPECT_EQ(brivale::keil::refusal_message(t.refusals[0]).rfind("C代码第" + std::to_string(r.line) + "行: ", 0), 0u);
  }
}

// Sixteen macros, each naming the next `width` times: a few hundred bytes that stand for
// width^16 names.
std::string fanning_macros(int width, const std::string& last) {
  std::string text;
  for (int d = 0; d < 16; ++d) {
    text += "#define M" + std::to_string(d);
    for (int k = 0; k < width; ++k) text += " M" + std::to_string(d + 1);
    text += "\n";
  }
  return text + "#define M16 " + last + "\n";
}

std::string bracketed(int depth, const std::string& inside) {
  return std::string(static_cast<size_t>(depth), '(') + inside + std::string(static_cast<size_t>(depth), ')');
}

// Ends the process: 0 when the translation gives what is expected (one refusal on the line
// saying so, or none when line is 0).
[[noreturn]] void translate_and_exit(const std::string& keil, int line, const char* says) {
  const brivale::keil::Translation t = brivale::keil::translate(keil);
  const bool refused =
      t.refusals.size() == 1 && t.refusals[0].line == line && t.refusals[0].text.find(says) != std::string::npos;
  _exit((line > 0 ? refused : t.refusals.empty()) ? 0 : 1);
}

// In a child with a ceiling on memory and time that only work growing without bound reaches
// (three macros wide took 17 s and 2 GB before giving up; ten thousand brackets overran the stack).
void translates_within_bounds(const std::string& keil, int line, const char* says) {
  const rlimit memory{1L << 30, 1L << 30};
  EXPECT_EXIT((setrlimit(RLIMIT_AS, &memory), alarm(10), translate_and_exit(keil, line, says)),
              ::testing::ExitedWithCode(0), "")
      << keil.substr(0, 200);
}

TEST(KeilDialect, MacrosThatMultiplyAreRefusedNotExpanded) {
  translates_within_bounds(fanning_macros(3, "0x80") + "sfr S = M0;", 18, "无法翻译“sfr S = M0;”：宏展开后过长");
  translates_within_bounds(fanning_macros(10, "0x80") + "sbit B = M0^1;", 18, "宏展开后过长");
  translates_within_bounds(fanning_macros(3, "2") + "unsigned char bdata b[M0];", 18, "宏展开后过长");
  // In code a name is only looked at: nothing to refuse.
  translates_within_bounds(fanning_macros(3, "") + "void main(void){ M0; M0 = ~M0; }", 0, "");
}

TEST(KeilDialect, AddressesNestedPastTheLimitAreRefused) {
  EXPECT_EQ(to_sdcc("sfr S = " + bracketed(100, "0x80") + ";"), "__sfr __at (0x80) S;");
  EXPECT_EQ(to_sdcc("sfr S = " + std::string(100, '~') + "0x80;"), "__sfr __at (0x80) S;");
  translates_within_bounds("sfr S = " + std::string(101, '~') + "0x80;", 1, "地址表达式嵌套过深");
  translates_within_bounds("sfr S = " + bracketed(101, "0x80") + ";", 1, "地址表达式嵌套过深");
  translates_within_bounds("sfr S = " + bracketed(10000, "0x80") + ";", 1, "地址表达式嵌套过深");
  translates_within_bounds("sbit B = P1^" + bracketed(50000, "1") + ";", 1, "地址表达式嵌套过深");
}

TEST(KeilDialect, KeilPragmasSdccHasNothingForAreLeftOutWithAWarning) {
  const brivale::keil::Translation t = brivale::keil::translate(
      "#pragma OT(9, SPEED)\n#pragma save\n#pragma NOIV\n#pragma LARGE\nint x;\n#pragma RESTORE\n");
  EXPECT_EQ(t.text, "\n#pragma save\n#pragma noiv\n\nint x;\n#pragma restore\n");
  ASSERT_EQ(t.dropped.size(), 2u);
  EXPECT_EQ(brivale::keil::dropped_message(t.dropped[0]),
            "C代码第1行: 警告: “#pragma OT(9, SPEED)”在SDCC中没有对应形式，已忽略");
  EXPECT_EQ(t.dropped[1].line, 4);
  EXPECT_TRUE(t.refusals.empty());
}

// Keil keeps the high byte first: byte access to an int or long and unions mixing byte and
// multi-byte members are named, each by its line.
TEST(KeilDialect, ByteAccessToMultiByteValuesIsWarnedOf) {
  const brivale::keil::Translation t = brivale::keil::translate(
      "unsigned int v; long l;\n"
      "typedef unsigned char uchar;\n"
      "union { unsigned int w; uchar b[2]; } u;\n"
      "void main(void) {\n"
      "  uchar h = *((uchar *)&v);\n"
      "  unsigned char c = ((unsigned char xdata *) (&l))[3];\n"
      "  char x = *((char *)&h);\n"
      "}\n"
      "union { struct { uchar h, l; } b; unsigned int w; } u2;\n"
      "union { int a; long b; } u3;\n"
      "#define uint unsigned int\nuint k;\nvoid f(void) { P1 = *(uchar *)&k; }\n");
  std::vector<int> lines;
  for (const auto& w : t.dropped) lines.push_back(w.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 5, 6, 9, 13}));
  ASSERT_EQ(t.dropped.size(), 5u);
  EXPECT_EQ(brivale::keil::dropped_message(t.dropped[1]),
            "C代码第5行: 警告: 把多字节变量“v”的地址当作字节指针：SDCC按低字节在前存放int、long和float"
            "（Keil按高字节在前），逐字节读写得到的字节顺序与Keil相反");
  EXPECT_EQ(brivale::keil::dropped_message(t.dropped[0]).rfind("C代码第3行: 警告: 联合体中多字节成员与单字节成员共用存储", 0), 0u);
  EXPECT_TRUE(t.refusals.empty());
}

// Keil's library functions on the UART that the program uses and does not write itself.
TEST(KeilDialect, SerialLibraryFunctionsFollowTheProgram) {
  struct Use {
    const char* program;
    std::vector<const char*> present, absent;
  };
  const Use uses[] = {
      {"#include <stdio.h>\nvoid main(void){ char c = getchar(); }",
       {"int putchar(int c){", "char _getkey(void){", "int getchar(void){char c=_getkey();putchar(c);return c;}"}, {}},
      {"void main(void){ char c = _getkey(); }", {"char _getkey(void);void main", "char _getkey(void){"}, {"getchar(void)", "putchar"}},
      {"#include <stdio.h>\nchar _getkey(void){ return 'x'; }\nvoid main(void){ getchar(); }",
       {"int getchar(void){"}, {"__brivale_RI;c=", "char _getkey(void);char _getkey"}},
      {"#include <stdio.h>\nint getchar(void){ return 1; }\nvoid main(void){ getchar(); }", {}, {"_getkey"}},
      // without <stdio.h>: declared before the first call
      {"void main(void){ putchar(getchar()); }",
       {"int getchar(void);int putchar(int c);void main", "int putchar(int c){", "int getchar(void){"}, {}},
      {"int putchar(int c){ return c; }\nvoid main(void){ putchar(1); }", {}, {"int putchar(int c);"}},
  };
  for (const Use& u : uses) {
    const std::string out = to_sdcc(u.program);
    for (const char* p : u.present) EXPECT_NE(out.find(p), std::string::npos) << p << " in\n" << out;
    for (const char* a : u.absent) EXPECT_EQ(out.find(a), std::string::npos) << a << " in\n" << out;
  }
}

TEST(KeilDialect, ScanfAndUnprintableFloatFormatsAreRefusedByName) {
  const brivale::keil::Translation t = brivale::keil::translate(
      "#include <stdio.h>\nvoid main(void){ int i; float f;\nscanf(\"%d\", &i);\n"
      "printf(\"%e %.2f\", f, f);\nsprintf(b, \"%g\", f); }\n");
  ASSERT_EQ(t.refusals.size(), 3u);
  EXPECT_EQ(brivale::keil::refusal_message(t.refusals[0]),
            "C代码第3行: 无法翻译“scanf”：SDCC的库中没有这个函数。请用getchar()逐个读入字符，再自己换算成数值");
  EXPECT_EQ(brivale::keil::refusal_message(t.refusals[1]),
            "C代码第4行: 无法翻译printf的“%e”格式：SDCC的printf只能用%f输出浮点数，请改用%f");
  EXPECT_EQ(t.refusals[2].line, 5);
  EXPECT_TRUE(t.float_printf);
  EXPECT_FALSE(brivale::keil::translate("printf(\"%d %s\", 1, \"f\");").float_printf);
}

// Keil's gets(s, n) is supplied under a name of its own, declared before the first construct;
// a program's own gets is called as it is.
TEST(KeilDialect, KeilsSizedGetsIsSuppliedUnlessTheProgramHasOne) {
  const std::string supplied = to_sdcc("#include <stdio.h>\nchar b[4];\nvoid m(void){ gets(b, sizeof(b)); }\n");
  EXPECT_EQ(supplied.rfind("#include <stdio.h>\nchar *__brivale_gets(char *s,int n);char b[4];\n"
                           "void m(void){ __brivale_gets(b, sizeof(b)); }\n", 0), 0u) << supplied;
  EXPECT_NE(supplied.find("int getchar(void){"), std::string::npos) << supplied;
  const std::string own = "char *gets(char *s, int n) { s[0] = n; return s; }\nvoid m(char *b){ gets(b, 4); }\n";
  EXPECT_EQ(to_sdcc(own), own);
}

// printf is built with float support when a format may print a float: a literal one with %f,
// or one not written at the call in a program that has floats (a float type, a floating
// constant, a function of <math.h> or atof).
TEST(KeilDialect, FormatsNotWrittenAtTheCallPrintFloatsWhenTheProgramHasThem) {
  const struct {
    const char* program;
    bool floats;
  } cases[] = {
      {"code char fmt[] = \"%.2f\";\nvoid m(void){ float f = 1; printf(fmt, f); }", true},
      {"void m(char *p, char *b){ double d = 1; sprintf(b, p, d); }", true},
      {"#define REAL float\nREAL r;\nvoid m(char *p){ printf(p, r); }", true},
      {"code char fmt[] = \"%d\";\nvoid m(void){ printf(fmt, 1); }", false},
      {"void m(void){ float f = 1; printf(\"%d\", (int)f); }", false},
      // a float the program makes without naming the type
      {"void m(char *p){ printf(p, 1.5); }", true},
      {"void m(char *p){ printf(p, .5); }", true},
      {"#define BIG 2e3\nvoid m(char *p){ printf(p, BIG); }", true},
      {"void m(char *p){ printf(p, 0x1p3); }", true},
      {"#include <math.h>\nvoid m(char *p, int n){ printf(p, sqrt(n)); }", true},
      {"void m(char *p, char *s){ printf(p, atof(s)); }", true},
      {"void m(char *p){ printf(p, 15, 0x1E, 7UL, s.x); }", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(brivale::keil::translate(c.program).float_printf, c.floats) << c.program;
}

// In a program that holds a `%b` conversion, a printf or sprintf whose format is not written at
// the call goes to the supplied one that reads Keil's conversions as it runs; an argument cast to a byte type is passed as int like any
// char. Where the call's end cannot be read, it is refused by name.
TEST(KeilDialect, FormatsNotWrittenAtTheCallAreReadWhenTheyRun) {
  const struct {
    const char *program, *written;
  } cases[] = {
      {"#define FMT \"%bu\"\nvoid m(unsigned char a){ printf(FMT, a); }", "__brivale_printf(FMT, a);"},
      {"typedef unsigned char u8;\nchar *q = \"%bu\";\nvoid m(char *p, u8 a){ printf(p, (u8)a, ((unsigned char)a), (int)a, (char *)p); }",
       "__brivale_printf(p, +(u8)a, +((unsigned char)a), (int)a, (char *)p);"},
      {"#define uchar unsigned char\ncode char f[] = \"%bx\";\nvoid m(char *b){ sprintf(b, f, (uchar)1); }",
       "__brivale_sprintf(b, f, +(uchar)1);"},
      {"void m(char *b){ sprintf(b, \"%bu\", (unsigned char)1); printf(\"%bd\", 2); }",
       "sprintf(b, \"%bu\", (char)((unsigned char)1)); printf(\"%d\", 2);"},
      {"int printf(char *f, ...) { return 0; }\nvoid m(char *p){ printf(p, (char)1); }", "printf(p, (char)1);"},
      // a call in a macro body, whatever its format
      {"#define SHOW(x) printf(\"%bu|\", (unsigned char)(x))\n",
       "#define SHOW(x) __brivale_printf(\"%bu|\", (+(unsigned char)(x))+0)\n"},
      {"#define SHOW2(f, x, s) sprintf(b, f, x, s)\nchar *q = \"%bx\";", "#define SHOW2(f, x, s) __brivale_sprintf(b, f, (x)+0, (s)+0)\n"},
      // without a `%b` conversion anywhere SDCC's printf prints what Keil's does
      {"void m(char *p, unsigned char a){ printf(p, (unsigned char)a); }\n#define S(x) printf(\"%u\", x)",
       "void m(char *p, unsigned char a){ printf(p, (unsigned char)a); }\n#define S(x) printf(\"%u\", x)"},
  };
  for (const auto& c : cases) {
    const std::string out = to_sdcc(c.program);
    EXPECT_NE(out.find(c.written), std::string::npos) << c.program << "\n" << out;
  }
  const std::string supplied = to_sdcc("void m(char *p, char *b){ printf(p); sprintf(b, p, \"%bu\"); }");
  EXPECT_EQ(supplied.rfind("int __brivale_printf(const char *f,...);int __brivale_sprintf(char *to,const char *f,...);", 0),
            0u) << supplied;
  EXPECT_NE(supplied.find("int putchar(int c){"), std::string::npos);
  const brivale::keil::Translation open =
      brivale::keil::translate("void m(char *p){ printf(p,\n#ifdef X\n1\n#endif\n\"%bd\"); }");
  ASSERT_EQ(open.refusals.size(), 1u);
  EXPECT_EQ(open.refusals[0].line, 1);
  EXPECT_NE(open.refusals[0].text.find("无法翻译printf的调用"), std::string::npos);
  EXPECT_TRUE(brivale::keil::translate("#define SHOW(x) printf(\"%f\", x)\nvoid m(void){ SHOW(1.5); }").float_printf);
}

// The chip of the register header the program includes, and its program memory.
TEST(KeilDialect, ChipFollowsTheRegisterHeader) {
  struct Chip {
    const char* program;
    const char* chip;
    int bytes;
  };
  const Chip chips[] = {
      {"int x;", "8052", 8192},
      {"#include <reg52.h>", "8052", 8192},
      {"#include <REG51.H>", "8051", 8192},
      {"#include <AT89X52.H>", "AT89C52/AT89S52", 8192},
      {"#include <reg52.h>\n#include <STC12C5A60S2.H>", "STC12C5A60S2", 61440},
      {"#include \"STC15F2K60S2.H\"", "STC15F2K60S2", 61440},
      {"#include <STC12C5410AD.H>\n#include <reg52.h>", "STC12C5410AD", 10240},
  };
  for (const Chip& c : chips) {
    const brivale::keil::Translation t = brivale::keil::translate(c.program);
    EXPECT_EQ(t.chip, c.chip) << c.program;
    EXPECT_EQ(t.code_bytes, c.bytes) << c.program;
  }
}

TEST(KeilDialect, WarningsAndErrorsAreSaidInChinese) {
  EXPECT_EQ(brivale::keil::explain_messages(
                "C代码第6行: warning 84: 'auto' variable 'i' may be used before initialization\n"
                "C代码第2行: warning 85: in function f unreferenced function argument : 'b'\n"
                "C代码第9行: warning 94: comparison is always false due to limited range of data type\n"
                "C代码第7行: warning 999: something new\n"
                "C代码第8行: error 20: Undefined identifier 'q'\n"
                "C代码第8行: syntax error: token -> '}' ; column 28\n"
                "C代码第9行: syntax error: token -> '' ; column 0\n"
                "C代码第8行: error 47: indirections to different types assignment   \n"
                "from type 'struct S fixed'\n"
                "  to type 'int fixed'\n"
                "C代码第8行: error 101: too many parameters \n"
                "C代码第8行: error 0: Duplicate symbol 'a', symbol IGNORED\n"
                "C代码第1行: fatal error: nothere.h: No such file or directory\n"
                "C代码第8行: error 999: something new\n"
                "C代码第3行: warning: \"LED\" redefined\n"
                "C代码第4行: warning: #warning see warning 84: here\n"
                "C代码第5行: 错误: 程序中#error写的错误：warning: not for this board\n"
                "?ASlink-Warning-Undefined Global '_delay' referenced by module 'main'\n"),
            "C代码第6行: 警告84: 局部变量i可能在赋值之前就被使用\n"
            "C代码第2行: 警告85: 函数f没有用到参数b\n"
            "C代码第9行: 警告94: 由于变量类型的取值范围，这个比较的结果总是false（true为成立，false为不成立）\n"
            "C代码第7行: 警告999: 编译器的提示（原文）：something new\n"
            "C代码第8行: 错误20: 找不到q的定义。如果q是“自定义变量”定义的变量：放在“系统初始化”之后的变量只属于主函数，"
            "中断函数和子函数不能使用，请把它放到“系统初始化”之前\n"
            "C代码第8行: 错误: 语法错误，在“}”处，请检查这里或前面是否少了分号、括号，或有写错的字\n"
            "C代码第9行: 错误: 语法错误，程序在结束之前缺少内容，可能少了右花括号}\n"
            "C代码第8行: 错误47: 赋值两边的类型不一致\n"
            "原来的类型：struct S fixed\n"
            "  要求的类型：int fixed\n"
            "C代码第8行: 错误101: 函数调用的参数比函数声明的多\n"
            "C代码第8行: 错误0: a重复定义，后一个定义被忽略\n"
            "C代码第1行: 错误: 找不到头文件nothere.h\n"
            "C代码第8行: 错误999: 编译器的提示（原文）：something new\n"
            "C代码第3行: 警告: 宏“LED”被重新定义\n"
            "C代码第4行: 警告: 程序中#warning写的提示：see warning 84: here\n"
            "C代码第5行: 错误: 程序中#error写的错误：warning: not for this board\n"
            "连接器警告: 找不到delay：模块main用到了它，但程序和库中都没有它的定义\n");
}

// SDCC repeats a #warning's text whole: a long one is shown as it is, without overrunning the
// stack of the program that builds.
TEST(KeilDialect, LongWarningLinesStayAsTheyAre) {
  for (const std::string& line :
       {"C代码第3行: warning: #warning " + std::string(1000000, 'a'),
        "C代码第4行: warning 112: function '" + std::string(1000000, 'b') + "' implicit declaration"}) {
    EXPECT_EXIT((alarm(10), _exit(brivale::keil::explain_messages(line + "\n") == line + "\n" ? 0 : 1)),
                ::testing::ExitedWithCode(0), "")
        << line.substr(0, 60);
  }
}

TEST(KeilDialect, BdataTellsWhereTheBitAreaIsTaken) {
  EXPECT_EQ(brivale::keil::translate("int x;").bdata_bytes, 0);
  EXPECT_EQ(brivale::keil::translate("unsigned char bdata a; int bdata b;").bdata_bytes, 3);
}

TEST(KeilDialect, AssemblerLinesBecomeCLines) {
  const std::string asm_text =
      ";\tmain.c:3: P1=0;\n"
      "\tmov\t_P1,#0x00\n"
      ";\tmain.c:9: __endasm;\n"
      "\tMOV\tA,#0FFH ;@C7\n"
      "\tnop ;@C8\n"
      "\tbad\n";
  const std::string out = brivale::keil::asm_lines_to_c_lines(
      "main.asm:4: Error: <q> missing\nmain.asm:2: Error: x\n/tmp/d/main.asm:6: Error: <a>\n"
      "main.asm:99: Error: beyond\nother text\n",
      asm_text);
  EXPECT_EQ(out,
            "main.c:7: Error: <q> missing\nmain.c:3: Error: x\n/tmp/d/main.c:9: Error: <a>\n"
            "main.asm:99: Error: beyond\nother text\n");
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
  std::string stc15, stc12c54;
  for (const auto& h : brivale::keil::compat_headers()) {
    if (h.name == "stc15f2k60s2.h") stc15 = h.text;
    if (h.name == "stc12c5410ad.h") stc12c54 = h.text;
  }
  EXPECT_NE(stc15.find("__sfr __at (0xD6) T2H;"), std::string::npos);
  EXPECT_NE(stc15.find("__sfr __at (0xBA) P_SW2;"), std::string::npos);
  EXPECT_NE(stc15.find("__sbit __at (0xE8) P6_0;"), std::string::npos);
  EXPECT_EQ(stc15.find("T2CON"), std::string::npos);
  EXPECT_NE(stc12c54.find("__sfr __at (0xC5) ADC_CONTR;"), std::string::npos);
  EXPECT_NE(stc12c54.find("__sfr __at (0x91) P1M0;"), std::string::npos);
  EXPECT_NE(stc12c54.find("__sbit __at (0xDB) CCF3;"), std::string::npos);
  EXPECT_EQ(reg51.find("T2CON"), std::string::npos);
  EXPECT_EQ(brivale::keil::sfr_address("SCON"), 0x98);
  EXPECT_EQ(brivale::keil::sfr_address("NOPE"), -1);
}

}  // namespace
