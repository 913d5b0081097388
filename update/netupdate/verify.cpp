#include "verify.h"

#include "fs_name.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

namespace netupdate {

namespace {

constexpr std::size_t key_size = 32;
constexpr std::size_t signature_size = 64;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decode_key(std::string_view hex, std::array<unsigned char, key_size> &key)
{
    if (hex.size() != 2 * key_size)
        return false;
    for (std::size_t i = 0; i < key_size; ++i) {
        int high = hex_digit(hex[2 * i]), low = hex_digit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

}  // namespace

bool valid_public_key(std::string_view key_hex)
{
    std::array<unsigned char, key_size> key;
    if (!decode_key(key_hex, key))
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    return pkey != nullptr;
}

bool signature_matches(std::string_view key_hex, std::string_view data, std::string_view signature)
{
    std::array<unsigned char, key_size> key;
    if (signature.size() != signature_size || !decode_key(key_hex, key))
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char *>(data.data()), data.size()) == 1;
}

std::string file_sha256(const std::string &path)
{
    std::FILE *file = fsname::fopen(path, "rb");
    if (!file)
        return {};
    Sha256 digest;
    std::array<char, 65536> chunk;
    bool ok = true;
    while (ok) {
        std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        if (n > 0)
            ok = digest.add(chunk.data(), n);
        if (n < chunk.size())
            break;
    }
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok ? digest.hex() : std::string();
}

bool read_whole_file(const std::string &path, std::string *contents)
{
    std::ifstream in(fsname::path(path), std::ios::binary);
    if (!in)
        return false;
    contents->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace netupdate
