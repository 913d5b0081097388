#ifndef INTHEX_H
#define INTHEX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the number as a C hexadecimal constant of its 32-bit unsigned value ("0x1E"),
   at most len - 1 characters and a terminating zero. */
__attribute__((visibility("default"))) void Inthex(long number, char *hexIntegerString, long len);

#ifdef __cplusplus
}
#endif

#endif
