#include "keil_registers.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "keil_dialect.h"

namespace brivale::keil {
namespace {

struct Sfr {
  const char* name;
  int address;
};

struct Bit {
  const char* name;
  const char* sfr;
  int bit;
};

// Port pins by the names the I/O blocks offer: P1_0 ...
struct Pins {
  const char* port;
  int count;
};

struct Group {
  const char* id;
  std::vector<Sfr> sfrs;
  std::vector<Bit> bits;
  std::vector<Pins> pins;
};

const Group kBase8051 = {
    "8051",
    {{"P0", 0x80},   {"SP", 0x81},   {"DPL", 0x82}, {"DPH", 0x83}, {"PCON", 0x87}, {"TCON", 0x88},
     {"TMOD", 0x89}, {"TL0", 0x8A},  {"TL1", 0x8B}, {"TH0", 0x8C}, {"TH1", 0x8D},  {"P1", 0x90},
     {"SCON", 0x98}, {"SBUF", 0x99}, {"P2", 0xA0},  {"IE", 0xA8},  {"P3", 0xB0},   {"IP", 0xB8},
     {"PSW", 0xD0},  {"ACC", 0xE0},  {"B", 0xF0}},
    {{"TF1", "TCON", 7}, {"TR1", "TCON", 6}, {"TF0", "TCON", 5}, {"TR0", "TCON", 4},
     {"IE1", "TCON", 3}, {"IT1", "TCON", 2}, {"IE0", "TCON", 1}, {"IT0", "TCON", 0},
     {"SM0", "SCON", 7}, {"SM1", "SCON", 6}, {"SM2", "SCON", 5}, {"REN", "SCON", 4},
     {"TB8", "SCON", 3}, {"RB8", "SCON", 2}, {"TI", "SCON", 1},  {"RI", "SCON", 0},
     {"EA", "IE", 7},    {"ES", "IE", 4},    {"ET1", "IE", 3},   {"EX1", "IE", 2},
     {"ET0", "IE", 1},   {"EX0", "IE", 0},   {"PS", "IP", 4},    {"PT1", "IP", 3},
     {"PX1", "IP", 2},   {"PT0", "IP", 1},   {"PX0", "IP", 0},   {"RD", "P3", 7},
     {"WR", "P3", 6},    {"T1", "P3", 5},    {"T0", "P3", 4},    {"INT1", "P3", 3},
     {"INT0", "P3", 2},  {"TXD", "P3", 1},   {"RXD", "P3", 0},   {"CY", "PSW", 7},
     {"AC", "PSW", 6},   {"F0", "PSW", 5},   {"RS1", "PSW", 4},  {"RS0", "PSW", 3},
     {"OV", "PSW", 2},   {"P", "PSW", 0}},
    {{"P0", 8}, {"P1", 8}, {"P2", 8}, {"P3", 8}},
};

const Group kTimer2 = {
    "8052_T2",
    {{"T2CON", 0xC8},
     {"T2MOD", 0xC9},
     {"RCAP2L", 0xCA},
     {"RCAP2H", 0xCB},
     {"TL2", 0xCC},
     {"TH2", 0xCD}},
    {{"ET2", "IE", 5},
     {"PT2", "IP", 5},
     {"TF2", "T2CON", 7},
     {"EXF2", "T2CON", 6},
     {"RCLK", "T2CON", 5},
     {"TCLK", "T2CON", 4},
     {"EXEN2", "T2CON", 3},
     {"TR2", "T2CON", 2},
     {"C_T2", "T2CON", 1},
     {"CP_RL2", "T2CON", 0},
     {"T2", "P1", 0},
     {"T2EX", "P1", 1}},
    {},
};

// The 1T/12T derivative with the baud-rate generator BRT, AUXR, the A/D converter (P1ASF) and
// ports 4 and 5, whose registers the serial and A/D wizards set.
const Group kStc12 = {
    "STC12C5A",
    {{"AUXR", 0x8E},      {"WAKE_CLKO", 0x8F}, {"P1M1", 0x91},      {"P1M0", 0x92},
     {"P0M1", 0x93},      {"P0M0", 0x94},      {"P2M1", 0x95},      {"P2M0", 0x96},
     {"CLK_DIV", 0x97},   {"S2CON", 0x9A},     {"S2BUF", 0x9B},     {"BRT", 0x9C},
     {"P1ASF", 0x9D},     {"BUS_SPEED", 0xA1}, {"AUXR1", 0xA2},     {"SADDR", 0xA9},
     {"IE2", 0xAF},       {"P3M1", 0xB1},      {"P3M0", 0xB2},      {"P4M1", 0xB3},
     {"P4M0", 0xB4},      {"IP2", 0xB5},       {"IP2H", 0xB6},      {"IPH", 0xB7},
     {"SADEN", 0xB9},     {"P4SW", 0xBB},      {"ADC_CONTR", 0xBC}, {"ADC_RES", 0xBD},
     {"ADC_RESL", 0xBE},  {"P4", 0xC0},        {"WDT_CONTR", 0xC1}, {"IAP_DATA", 0xC2},
     {"IAP_ADDRH", 0xC3}, {"IAP_ADDRL", 0xC4}, {"IAP_CMD", 0xC5},   {"IAP_TRIG", 0xC6},
     {"IAP_CONTR", 0xC7}, {"P5", 0xC8},        {"P5M1", 0xC9},      {"P5M0", 0xCA},
     {"SPSTAT", 0xCD},    {"SPCTL", 0xCE},     {"SPDAT", 0xCF},     {"CCON", 0xD8},
     {"CMOD", 0xD9},      {"CCAPM0", 0xDA},    {"CCAPM1", 0xDB},    {"CL", 0xE9},
     {"CCAP0L", 0xEA},    {"CCAP1L", 0xEB},    {"PCA_PWM0", 0xF2},  {"PCA_PWM1", 0xF3},
     {"CH", 0xF9},        {"CCAP0H", 0xFA},    {"CCAP1H", 0xFB}},
    {{"ELVD", "IE", 6},
     {"EADC", "IE", 5},
     {"PPCA", "IP", 7},
     {"PLVD", "IP", 6},
     {"PADC", "IP", 5},
     {"CF", "CCON", 7},
     {"CR", "CCON", 6},
     {"CCF1", "CCON", 1},
     {"CCF0", "CCON", 0}},
    {{"P4", 8}, {"P5", 4}},
};

// The 1T derivative with timer 2 as a plain reload counter (T2H/T2L), four UARTs, the A/D
// converter on P1 and ports 4 to 7.
const Group kStc15 = {
    "STC15F2K",
    {{"S4CON", 0x84},     {"S4BUF", 0x85},     {"AUXR", 0x8E},      {"INT_CLKO", 0x8F},
     {"P1M1", 0x91},      {"P1M0", 0x92},      {"P0M1", 0x93},      {"P0M0", 0x94},
     {"P2M1", 0x95},      {"P2M0", 0x96},      {"CLK_DIV", 0x97},   {"S2CON", 0x9A},
     {"S2BUF", 0x9B},     {"P1ASF", 0x9D},     {"BUS_SPEED", 0xA1}, {"P_SW1", 0xA2},
     {"SADDR", 0xA9},     {"WKTCL", 0xAA},     {"WKTCH", 0xAB},     {"S3CON", 0xAC},
     {"S3BUF", 0xAD},     {"IE2", 0xAF},       {"P3M1", 0xB1},      {"P3M0", 0xB2},
     {"P4M1", 0xB3},      {"P4M0", 0xB4},      {"IP2", 0xB5},       {"SADEN", 0xB9},
     {"P_SW2", 0xBA},     {"ADC_CONTR", 0xBC}, {"ADC_RES", 0xBD},   {"ADC_RESL", 0xBE},
     {"P4", 0xC0},        {"WDT_CONTR", 0xC1}, {"IAP_DATA", 0xC2},  {"IAP_ADDRH", 0xC3},
     {"IAP_ADDRL", 0xC4}, {"IAP_CMD", 0xC5},   {"IAP_TRIG", 0xC6},  {"IAP_CONTR", 0xC7},
     {"P5", 0xC8},        {"P5M1", 0xC9},      {"P5M0", 0xCA},      {"P6M1", 0xCB},
     {"P6M0", 0xCC},      {"SPSTAT", 0xCD},    {"SPCTL", 0xCE},     {"SPDAT", 0xCF},
     {"T4T3M", 0xD1},     {"T4H", 0xD2},       {"T4L", 0xD3},       {"T3H", 0xD4},
     {"T3L", 0xD5},       {"T2H", 0xD6},       {"T2L", 0xD7},       {"CCON", 0xD8},
     {"CMOD", 0xD9},      {"CCAPM0", 0xDA},    {"CCAPM1", 0xDB},    {"CCAPM2", 0xDC},
     {"P7M1", 0xE1},      {"P7M0", 0xE2},      {"P6", 0xE8},        {"CL", 0xE9},
     {"CCAP0L", 0xEA},    {"CCAP1L", 0xEB},    {"CCAP2L", 0xEC},    {"PCA_PWM0", 0xF2},
     {"PCA_PWM1", 0xF3},  {"PCA_PWM2", 0xF4},  {"P7", 0xF8},        {"CH", 0xF9},
     {"CCAP0H", 0xFA},    {"CCAP1H", 0xFB},    {"CCAP2H", 0xFC}},
    {{"ELVD", "IE", 6},
     {"EADC", "IE", 5},
     {"PPCA", "IP", 7},
     {"PLVD", "IP", 6},
     {"PADC", "IP", 5},
     {"CF", "CCON", 7},
     {"CR", "CCON", 6},
     {"CCF2", "CCON", 2},
     {"CCF1", "CCON", 1},
     {"CCF0", "CCON", 0}},
    {{"P4", 8}, {"P5", 6}, {"P6", 8}, {"P7", 8}},
};

// The older 1T derivative: port modes with M0 below M1, the A/D converter at 0xC5, the flash
// programming registers from 0xE1, a PCA of four modules.
const Group kStc12C54 = {
    "STC12C54",
    {{"SPSTAT", 0x84},    {"SPCTL", 0x85},     {"SPDAT", 0x86},     {"AUXR", 0x8E},
     {"WAKE_CLKO", 0x8F}, {"P1M0", 0x91},      {"P1M1", 0x92},      {"P0M0", 0x93},
     {"P0M1", 0x94},      {"P2M0", 0x95},      {"P2M1", 0x96},      {"SADDR", 0xA9},
     {"P3M0", 0xB1},      {"P3M1", 0xB2},      {"IPH", 0xB7},       {"SADEN", 0xB9},
     {"ADC_LOW2", 0xBE},  {"ADC_CONTR", 0xC5}, {"ADC_DATA", 0xC6},  {"CLK_DIV", 0xC7},
     {"CCON", 0xD8},      {"CMOD", 0xD9},      {"CCAPM0", 0xDA},    {"CCAPM1", 0xDB},
     {"CCAPM2", 0xDC},    {"CCAPM3", 0xDD},    {"WDT_CONTR", 0xE1}, {"ISP_DATA", 0xE2},
     {"ISP_ADDRH", 0xE3}, {"ISP_ADDRL", 0xE4}, {"ISP_CMD", 0xE5},   {"ISP_TRIG", 0xE6},
     {"ISP_CONTR", 0xE7}, {"CL", 0xE9},        {"CCAP0L", 0xEA},    {"CCAP1L", 0xEB},
     {"CCAP2L", 0xEC},    {"CCAP3L", 0xED},    {"PCA_PWM0", 0xF2},  {"PCA_PWM1", 0xF3},
     {"PCA_PWM2", 0xF4},  {"PCA_PWM3", 0xF5},  {"CH", 0xF9},        {"CCAP0H", 0xFA},
     {"CCAP1H", 0xFB},    {"CCAP2H", 0xFC},    {"CCAP3H", 0xFD}},
    {{"EPCA_LVD", "IE", 6},
     {"EADC_SPI", "IE", 5},
     {"PPCA_LVD", "IP", 6},
     {"PADC_SPI", "IP", 5},
     {"CF", "CCON", 7},
     {"CR", "CCON", 6},
     {"CCF3", "CCON", 3},
     {"CCF2", "CCON", 2},
     {"CCF1", "CCON", 1},
     {"CCF0", "CCON", 0}},
    {},
};

struct RegisterHeader {
  const char* name;  // lower case; includes are matched without regard to case
  const char* about;
  int code_bytes;  // the chip's program memory
  std::vector<const Group*> groups;
};

const std::vector<RegisterHeader>& register_headers() {
  static const std::vector<RegisterHeader> headers = {
      {"reg51.h", "8051", kClassicCodeBytes, {&kBase8051}},
      {"reg52.h", "8052", kClassicCodeBytes, {&kBase8051, &kTimer2}},
      {"at89x51.h", "AT89C51/AT89S51", kClassicCodeBytes, {&kBase8051}},
      {"at89x52.h", "AT89C52/AT89S52", kClassicCodeBytes, {&kBase8051, &kTimer2}},
      {"regx51.h", "8051", kClassicCodeBytes, {&kBase8051}},
      {"regx52.h", "8052", kClassicCodeBytes, {&kBase8051, &kTimer2}},
      {"stc12c5a60s2.h", "STC12C5A60S2", 60 * 1024, {&kBase8051, &kStc12}},
      {"stc15f2k60s2.h", "STC15F2K60S2", 60 * 1024, {&kBase8051, &kStc15}},
      {"stc12c5410ad.h", "STC12C5410AD", 10 * 1024, {&kBase8051, &kStc12C54}},
  };
  return headers;
}

constexpr std::string_view kOtherOwnHeaders[] = {"intrins.h", "absacc.h", "math.h"};

const RegisterHeader* register_header_named(std::string_view lower_name) {
  for (const RegisterHeader& h : register_headers())
    if (lower_name == h.name) return &h;
  return nullptr;
}

int group_sfr(const Group& g, std::string_view name) {
  for (const Group* in : {&g, &kBase8051})
    for (const Sfr& s : in->sfrs)
      if (name == s.name) return s.address;
  return -1;
}

// Every bit a group declares by name: its bits and its port pins.
void for_each_bit(const Group& g, const std::function<void(const std::string&, int)>& f) {
  for (const Bit& b : g.bits) f(b.name, group_sfr(g, b.sfr) + b.bit);
  for (const Pins& p : g.pins)
    for (int bit = 0; bit < p.count; ++bit)
      f(std::string(p.port) + "_" + std::to_string(bit), group_sfr(g, p.port) + bit);
}

std::string register_header(const RegisterHeader& h) {
  std::string guard = h.name;
  for (char& c : guard)
    c = std::isalnum(static_cast<unsigned char>(c))
            ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
            : '_';
  std::string text = std::string("/* ") + h.about + " special function registers and bits */\n";
  text += "#ifndef BRIVALE_" + guard + "\n#define BRIVALE_" + guard + "\n";
  // each group once, whichever of the headers that share it come first
  for (const Group* g : h.groups) {
    text += std::string("#ifndef BRIVALE_REGS_") + g->id + "\n#define BRIVALE_REGS_" + g->id + "\n";
    for (const Sfr& s : g->sfrs)
      text += "__sfr __at (" + hex_byte(s.address) + ") " + s.name + ";\n";
    for_each_bit(*g, [&](const std::string& name, int address) {
      text += "__sbit __at (" + hex_byte(address) + ") " + name + ";\n";
    });
    text += "#endif\n";
  }
  return text + "#endif\n";
}

// Keil's intrinsics are inline code: the rotates are inline functions (each call keeps its
// values in the caller's own storage, so an interrupt that rotates cannot spoil main's), and a
// bit test of a global bit becomes one JBC through the translation; this macro serves the rest
// (local bits, which no interrupt can touch).
constexpr const char* kIntrins =
    "#ifndef BRIVALE_INTRINS_H\n#define BRIVALE_INTRINS_H\n"
    "#define _nop_() __asm__(\"nop\")\n"
    "#define _testbit_(b) ((b) ? ((b) = 0, 1) : 0)\n"
    "inline unsigned char _crol_(unsigned char c, unsigned char n)"
    "{n&=7;return (unsigned char)((c<<n)|(c>>((8-n)&7)));}\n"
    "inline unsigned char _cror_(unsigned char c, unsigned char n)"
    "{n&=7;return (unsigned char)((c>>n)|(c<<((8-n)&7)));}\n"
    "inline unsigned int _irol_(unsigned int c, unsigned char n)"
    "{n&=15;return (c<<n)|(c>>((16-n)&15));}\n"
    "inline unsigned int _iror_(unsigned int c, unsigned char n)"
    "{n&=15;return (c>>n)|(c<<((16-n)&15));}\n"
    "inline unsigned long _lrol_(unsigned long c, unsigned char n)"
    "{n&=31;return (c<<n)|(c>>((32-n)&31));}\n"
    "inline unsigned long _lror_(unsigned long c, unsigned char n)"
    "{n&=31;return (c>>n)|(c<<((32-n)&31));}\n"
    "#endif\n";

constexpr const char* kAbsacc =
    "#ifndef BRIVALE_ABSACC_H\n#define BRIVALE_ABSACC_H\n"
    "#define CBYTE ((unsigned char volatile __code *) 0)\n"
    "#define DBYTE ((unsigned char volatile __data *) 0)\n"
    "#define PBYTE ((unsigned char volatile __pdata *) 0)\n"
    "#define XBYTE ((unsigned char volatile __xdata *) 0)\n"
    "#define CWORD ((unsigned int volatile __code *) 0)\n"
    "#define DWORD ((unsigned int volatile __data *) 0)\n"
    "#define PWORD ((unsigned int volatile __pdata *) 0)\n"
    "#define XWORD ((unsigned int volatile __xdata *) 0)\n"
    "#endif\n";

// Keil's float functions have the standard names without the f suffix (its float is its only
// floating type); SDCC's math.h has them with the suffix. Keil's math.h also declares abs and labs.
constexpr const char* kMath =
    "#ifndef BRIVALE_MATH_H\n#define BRIVALE_MATH_H\n"
    "#include_next <math.h>\n"
    "int abs(int j);\nlong int labs(long int j);\n"
    "#define sin sinf\n#define cos cosf\n#define tan tanf\n"
    "#define asin asinf\n#define acos acosf\n#define atan atanf\n#define atan2 atan2f\n"
    "#define sinh sinhf\n#define cosh coshf\n#define tanh tanhf\n"
    "#define exp expf\n#define log logf\n#define log10 log10f\n#define pow powf\n"
    "#define sqrt sqrtf\n#define fabs fabsf\n#define ceil ceilf\n#define floor floorf\n"
    "#define modf modff\n#define frexp frexpf\n#define ldexp ldexpf\n"
    "#endif\n";

}  // namespace

std::string hex_byte(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%02lX", v);
  return buf;
}

bool header_registers(std::string_view lower_name, const RegisterVisitor& sfr,
                      const RegisterVisitor& bit) {
  const RegisterHeader* h = register_header_named(lower_name);
  if (h == nullptr) return false;
  for (const Group* g : h->groups) {
    for (const Sfr& s : g->sfrs) sfr(s.name, s.address);
    for_each_bit(*g, bit);
  }
  return true;
}

void classic_registers(const RegisterVisitor& sfr) {
  for (const Group* g : {&kBase8051, &kTimer2})
    for (const Sfr& s : g->sfrs) sfr(s.name, s.address);
}

Chip header_chip(std::string_view lower_name) {
  const RegisterHeader* h = register_header_named(lower_name);
  if (h == nullptr) return {};
  return {h->about, h->code_bytes};
}

bool own_header(std::string_view lower_name) {
  if (register_header_named(lower_name)) return true;
  for (std::string_view h : kOtherOwnHeaders)
    if (lower_name == h) return true;
  return false;
}

int sfr_address(std::string_view name) {
  for (const Group* g : {&kBase8051, &kTimer2})
    for (const Sfr& s : g->sfrs)
      if (name == s.name) return s.address;
  return -1;
}

std::vector<HeaderFile> compat_headers() {
  std::vector<HeaderFile> files;
  for (const RegisterHeader& h : register_headers()) files.push_back({h.name, register_header(h)});
  files.push_back({"intrins.h", kIntrins});
  files.push_back({"absacc.h", kAbsacc});
  files.push_back({"math.h", kMath});
  return files;
}

}  // namespace brivale::keil
