// What the maker needs to publish an update: a signing key, the version file and its signature.
#pragma once

#include <string>
#include <string_view>

namespace netupdate {

struct SigningKey {
    std::string private_pem;  // PKCS#8 PEM text
    std::string public_hex;   // the value of the public_key setting
};

SigningKey new_signing_key();
// From PEM text; false when it is not an Ed25519 private key.
bool signing_key_from_pem(const std::string &pem, SigningKey *key);
// The 64-byte signature of data; "" on failure.
std::string sign(const SigningKey &key, std::string_view data);

struct VersionFields {
    std::string version;            // decimal text, e.g. "1.6"
    std::string installer_address;  // http(s) address of the installer
    std::string installer_digest;   // lowercase hexadecimal SHA-256 of the installer
    std::string message;            // GBK text shown to the user
    std::string installer_size;     // decimal number of bytes of the installer
};
// Writes a version file (names and values shifted); empty fields are left out. 0 or a store code.
int write_version_file(const std::string &path, const VersionFields &fields);

}  // namespace netupdate
