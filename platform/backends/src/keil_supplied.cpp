#include "keil_supplied.h"

namespace brivale::keil {
namespace {

// The UART functions of Keil's library that a program uses without writing its own, as Keil's
// behave: putchar waits until the UART has sent the previous byte (the program sets TI first)
// and sends a line feed as CR LF; _getkey waits for a received byte; getchar echoes it.
constexpr const char* kSerialRegisters =
    "__sfr __at (0x99) __brivale_SBUF;__sbit __at (0x99) __brivale_TI;"
    "__sbit __at (0x98) __brivale_RI;\n";
constexpr const char* kPutchar =
    "int putchar(int c){if(c=='\\n'){while(!__brivale_TI);__brivale_TI=0;__brivale_SBUF=0x0D;}"
    "while(!__brivale_TI);__brivale_TI=0;__brivale_SBUF=(unsigned char)c;return c;}\n";
constexpr const char* kGetkey =
    "char _getkey(void){char c;while(!__brivale_RI);c=__brivale_SBUF;__brivale_RI=0;return c;}\n";
// In a program with interrupt routines the serial interrupt may be on, and its routine takes TI
// and RI (the serial block's clears TI, so that a TI left set does not call it again and again).
// While it is on, a byte is sent as the send blocks send one: with the interrupt off, TI cleared
// first, and waited for; a received byte is awaited with the interrupt off. While it is off,
// Keil's way as above.
constexpr const char* kInterruptSerialRegisters = "__sbit __at (0xAC) __brivale_ES;\n";
constexpr const char* kInterruptPutchar =
    "static void __brivale_send(unsigned char b){if(__brivale_ES){__brivale_ES=0;__brivale_TI=0;"
    "__brivale_SBUF=b;while(!__brivale_TI);__brivale_TI=0;__brivale_ES=1;}"
    "else{while(!__brivale_TI);__brivale_TI=0;__brivale_SBUF=b;}}\n"
    "int putchar(int c){if(c=='\\n')__brivale_send(0x0D);__brivale_send((unsigned char)c);return c;}\n";
constexpr const char* kInterruptGetkey =
    "char _getkey(void){char c;__bit es=__brivale_ES;__brivale_ES=0;while(!__brivale_RI);"
    "c=__brivale_SBUF;__brivale_RI=0;__brivale_ES=es;return c;}\n";
// After putchar and _getkey, the supplied ones or the program's own in whatever form it wrote.
constexpr const char* kGetchar = "int getchar(void){char c=_getkey();putchar(c);return c;}\n";
// Keil's gets(s, n): through getchar, up to the line feed (not kept) or n-1 characters, then the
// terminating zero. SDCC's gets takes no size.
constexpr const char* kGetsPrototype = "char *__brivale_gets(char *s,int n);";
constexpr const char* kGets =
    "int getchar(void);\n"
    "char *__brivale_gets(char *s,int n){int i=0;char c;if(n<1)return s;"
    "while(i<n-1){c=getchar();if(c=='\\n')break;s[i++]=c;}s[i]=0;return s;}\n";

// Keil's printf and sprintf for a format that is not written at the call (a macro, an array in
// code memory, a pointer): the format is read as it runs and each conversion printed on its own
// by SDCC's, its argument taken as SDCC passes it (a char as int), a `b` conversion's cut to its
// byte as Keil reads it, `*` widths written into the conversion. Its variables are on the
// stack: the internal RAM's fixed part is small beside the printf routine's own.
constexpr const char* kKeilFormatPrototypes[] = {"int __brivale_printf(const char *f,...);",
                                                 "int __brivale_sprintf(char *to,const char *f,...);"};
constexpr const char* kKeilFormat = R"(#include <stdarg.h>
#include <stdio.h>
static int __brivale_format(char *to,const char *f,va_list ap) __reentrant{
char spec[16],c,size;unsigned char k,m,e;int n=0,v;
while((c=*f++)!=0){
if(c!='%'||*f=='%'){if(c=='%')f++;if(to)to[n]=c;else putchar(c);n++;continue;}
spec[0]='%';k=1;size=0;
while((c=*f)=='-'||c=='+'||c==' '||c=='#'||c=='.'||c=='*'||(c>='0'&&c<='9')){
f++;
if(c!='*'){if(k<12)spec[k++]=c;continue;}
v=va_arg(ap,int);
if(v<0){if(spec[k-1]=='.'){k--;continue;}if(k<12)spec[k++]='-';v=-v;}
m=k;do{if(k<12)spec[k++]='0'+v%10;v/=10;}while(v);
for(e=k-1;m<e;m++,e--){size=spec[m];spec[m]=spec[e];spec[e]=size;}
size=0;}
if(c=='b'||c=='B'||c=='l'||c=='L'){size=c|0x20;c=*++f;}
if(c==0)break;
f++;
if(size=='l')spec[k++]='l';
spec[k++]=c;spec[k]=0;
if(c=='s'||c=='p')v=to?sprintf(to+n,spec,va_arg(ap,char *)):printf(spec,va_arg(ap,char *));
else if(c=='f'||c=='e'||c=='E'||c=='g'||c=='G')v=to?sprintf(to+n,spec,va_arg(ap,float)):printf(spec,va_arg(ap,float));
else if(size=='l')v=to?sprintf(to+n,spec,va_arg(ap,long)):printf(spec,va_arg(ap,long));
else{v=va_arg(ap,int);if(size=='b'){if(c=='d'||c=='i'||c=='c')v=(signed char)v;else v&=0xFF;}
v=to?sprintf(to+n,spec,v):printf(spec,v);}
n+=v;}
if(to)to[n]=0;
return n;}
)";
constexpr const char* kKeilPrintf =
    "int __brivale_printf(const char *f,...){int n;va_list ap;va_start(ap,f);n=__brivale_format(0,f,ap);"
    "va_end(ap);return n;}\n";
constexpr const char* kKeilSprintf =
    "int __brivale_sprintf(char *to,const char *f,...){int n;va_list ap;va_start(ap,f);"
    "n=__brivale_format(to,f,ap);va_end(ap);return n;}\n";

// Keeps SDCC's bit variables above the bdata bytes, which lie at the bottom of the bit area.
constexpr const char* kBdataGuard = "__bit __brivale_bdata_guard;\n";

std::string testbit_helper(const std::string& name) {
  return "static __bit __brivale_testbit_" + name + "(void) __naked{__asm__(\"\\tjbc\\t_" + name +
         ",00001$\\n\\tclr\\tc\\n\\tret\\n00001$:\\n\\tsetb\\tc\\n\\tret\");}";
}

}  // namespace

Supplied supplied_functions(const LibraryUse& use) {
  Supplied s;
  for (const std::string& name : use.testbits) s.declarations += testbit_helper(name);
  if (use.sized_gets) s.declarations += kGetsPrototype;
  const bool getchar_needed = (use.calls.count("getchar") || use.sized_gets) && !use.defined.count("getchar");
  const bool getkey_needed = (getchar_needed || use.calls.count("_getkey")) && !use.defined.count("_getkey");
  if (getkey_needed && use.calls.count("_getkey")) s.declarations += "char _getkey(void);";
  // called without <stdio.h>, which Keil takes with a warning: declared before the first call
  if (getchar_needed && use.calls.count("getchar") && !use.stdio) s.declarations += "int getchar(void);";
  const bool bare_putchar = use.calls.count("putchar") && !use.stdio && !use.own_putchar;
  if (bare_putchar) s.declarations += "int putchar(int c);";
  if (use.keil_printf) s.declarations += kKeilFormatPrototypes[0];
  if (use.keil_sprintf) s.declarations += kKeilFormatPrototypes[1];
  // the run-time format reader links printf, and printf putchar, also for sprintf alone
  const bool putchar_needed =
      (use.stdio || getchar_needed || use.keil_printf || use.keil_sprintf || bare_putchar) && !use.own_putchar;
  if (putchar_needed && use.interrupts && !use.sent_bit.empty()) {
    // the byte went, as Keil's putchar leaves it, for own code that waits for TI before a byte
    std::string sending = kInterruptPutchar;
    const std::string done = "__brivale_TI=0;__brivale_ES=1;";
    sending.replace(sending.find(done), done.size(), "__brivale_TI=0;" + use.sent_bit + "=1;__brivale_ES=1;");
    s.definitions += sending;
  } else if (putchar_needed) {
    s.definitions += use.interrupts ? kInterruptPutchar : kPutchar;
  }
  if (getkey_needed) s.definitions += use.interrupts ? kInterruptGetkey : kGetkey;
  if (getchar_needed) s.definitions += kGetchar;
  if (use.sized_gets) s.definitions += kGets;
  if (use.keil_printf || use.keil_sprintf) s.definitions += kKeilFormat;
  if (use.keil_printf) s.definitions += kKeilPrintf;
  if (use.keil_sprintf) s.definitions += kKeilSprintf;
  if (!s.definitions.empty())
    s.definitions = kSerialRegisters + std::string(use.interrupts ? kInterruptSerialRegisters : "") + s.definitions;
  if (use.bdata) s.definitions += kBdataGuard;
  return s;
}

}  // namespace brivale::keil
