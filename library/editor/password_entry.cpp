#include "password_entry.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <string_view>
#include <vector>

namespace library_password {
namespace {

constexpr int salt_bytes = 16;
constexpr int hash_bytes = 32;

std::string to_base64(const unsigned char *bytes, int size)
{
    std::string out(4 * ((size + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), bytes, size);
    return out;
}

// Decodes canonical base64 of exactly `size` bytes; false for anything else.
bool from_base64(std::string_view text, int size, std::vector<unsigned char> &out)
{
    if (text.size() != static_cast<std::size_t>(4 * ((size + 2) / 3))) return false;
    std::vector<unsigned char> decoded(text.size() / 4 * 3 + 1);
    int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char *>(text.data()),
                            static_cast<int>(text.size()));
    if (n < size) return false;
    decoded.resize(size);
    if (to_base64(decoded.data(), size) != text) return false;
    out = std::move(decoded);
    return true;
}

bool derive(const std::string &password, const unsigned char *salt, long long iterations, unsigned char *hash)
{
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, salt_bytes,
                             static_cast<int>(iterations), EVP_sha256(), hash_bytes, hash) == 1;
}

struct Digest {
    long long iterations = 0;
    std::vector<unsigned char> salt, hash;
};

bool parse(const std::string &entry, Digest &digest)
{
    std::string_view rest = entry;
    std::string_view prefix = digest_prefix;
    if (rest.substr(0, prefix.size()) != prefix) return false;
    rest.remove_prefix(prefix.size());
    auto cut = rest.find('$');
    if (cut == std::string_view::npos || cut == 0 || cut > 8) return false;
    std::string_view count = rest.substr(0, cut);
    if (count[0] == '0') return false;
    auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), digest.iterations);
    if (error != std::errc() || end != count.data() + count.size()) return false;
    if (digest.iterations < min_iterations || digest.iterations > max_iterations) return false;
    rest.remove_prefix(cut + 1);
    cut = rest.find('$');
    if (cut == std::string_view::npos) return false;
    return from_base64(rest.substr(0, cut), salt_bytes, digest.salt) &&
           from_base64(rest.substr(cut + 1), hash_bytes, digest.hash);
}

}  // namespace

std::string make_entry(const std::string &password)
{
    if (password.empty()) return "";
    unsigned char salt[salt_bytes], hash[hash_bytes];
    if (RAND_bytes(salt, salt_bytes) != 1 || !derive(password, salt, digest_iterations, hash)) return "";
    return std::string(digest_prefix) + std::to_string(digest_iterations) + "$" + to_base64(salt, salt_bytes) + "$" +
           to_base64(hash, hash_bytes);
}

bool is_digest(const std::string &entry)
{
    Digest digest;
    return parse(entry, digest);
}

bool answer_passes(const std::string &entry, const std::string &answer)
{
    if (entry.empty()) return answer.empty();
    Digest digest;
    if (!parse(entry, digest)) return entry == answer;
    unsigned char hash[hash_bytes];
    if (!derive(answer, digest.salt.data(), digest.iterations, hash)) return false;
    return CRYPTO_memcmp(hash, digest.hash.data(), hash_bytes) == 0;
}

}  // namespace library_password
