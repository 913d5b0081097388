# Makes the host copy of a shipped routine text: the text unchanged but for the interrupt vector
# of a routine header ("void f(void) interrupt 4"), which means nothing on the host, and a head
# that supplies the 8051's types and pins.
#   cmake -DIN=section_0.c -DOUT=host_section_0.cpp -P host_source.cmake
file(READ ${IN} text)
string(REGEX REPLACE "\\)[ \t]*interrupt[ \t]+[0-9]+" ")" text "${text}")
file(WRITE ${OUT}.tmp "#include \"host_8051.h\"\n#define int std::int16_t\n#line 1 \"${IN}\"\n${text}")
file(RENAME ${OUT}.tmp ${OUT})
