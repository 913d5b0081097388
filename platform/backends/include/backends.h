/* The two compiler back ends that generation calls: the 8051 C back end (SDCC) and the
 * external-compiler back end. Both fill `msg` with a zero-terminated GBK text of at most
 * msg_size-1 bytes, never cutting a double-byte character, and return 0 on success, -1 on
 * failure; *status (when not NULL) receives the same value. */
#ifndef BRIVALE_BACKENDS_H
#define BRIVALE_BACKENDS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Compiles c_text (Keil C51 dialect) for a 12-clock 8052 and writes the HEX image to hex_path,
 * only when the build succeeded. `compiler` is the "keil_directory" setting: the sdcc program,
 * or the folder holding it; empty or a Windows path means the installed sdcc. */
int Zelkor_genarate_code(const char *compiler, const char *c_text, const char *hex_path,
                         int *status, char *msg, int msg_size);

/* Writes c_text as main_file into the folder of the `compiler` program and runs that program
 * there with main_file as its argument, capturing its output into msg. */
int Zelkor_extern_compiler(const char *compiler, const char *main_file, int *status,
                           const char *c_text, char *msg, int msg_size);

#ifdef __cplusplus
}

#include <string>

namespace brivale::backends {

// How long a compiler may run before it is stopped, in milliseconds (60 s unless changed;
// tests shorten it).
void set_time_limit_ms(long long limit_ms);
long long time_limit_ms();

// The sdcc program that a "keil_directory" setting names.
std::string sdcc_program(const std::string& setting);

// Copies text into buf (size bytes) with its zero, cut before a double-byte GBK character that
// would not fit. Nothing is written when size < 1.
void copy_bounded_gbk(const std::string& text, char* buf, int size);

}  // namespace brivale::backends
#endif

#endif
