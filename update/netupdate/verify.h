// Checks that downloaded files are the ones the maker published: the remote version file carries
// an Ed25519 signature made with the maker's key, and names the SHA-256 digest of the installer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "digest.h"

namespace netupdate {

// A 32-byte Ed25519 public key written as 64 hexadecimal digits; false for anything else.
bool valid_public_key(std::string_view key_hex);

// True when signature (64 bytes) is the key's signature of data.
bool signature_matches(std::string_view key_hex, std::string_view data, std::string_view signature);

using digest::Sha256;

// Lowercase hexadecimal SHA-256 of a file's contents; "" when it cannot be read.
std::string file_sha256(const std::string &path);

// The whole contents of a file, or nothing when it cannot be read (false).
bool read_whole_file(const std::string &path, std::string *contents);

}  // namespace netupdate
