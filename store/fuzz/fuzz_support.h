// What the fuzz targets share: bytes read as a store in memory (the generic reader over a line
// reader of a memory source, as a file is read), a scratch file for readers that take a path, and
// the text a store writes.
#pragma once

#include "ini.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Reads the bytes into store as Ini_ReadFromFile reads a file of them; its result.
int read_in_memory(IniText store, const uint8_t *data, size_t size);
// Writes the bytes to a file of this process under the name given; its path.
std::string scratch_file(const std::string &name, const uint8_t *data, size_t size);
std::string file_bytes(const std::string &path);
// The text the generic writer writes, or "<refused>".
std::string written(IniText store);
// Stops the run with the message when the condition does not hold: libFuzzer keeps the input.
void check(bool condition, const char *what);

}  // namespace fuzz
