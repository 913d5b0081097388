// SHA-256 over bytes given in pieces, written out as lower-case hex: the digest the programs keep
// (a download's check, the copied blocks' check), and bytes as hex.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace digest {

// Lower-case hex of bytes, two digits each.
std::string hex(const unsigned char *bytes, std::size_t size);

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;
    // False once a step has failed (and then hex() is empty).
    bool add(const void *data, std::size_t size);
    bool add(std::string_view text) { return add(text.data(), text.size()); }
    // The digest of everything added, as hex; "" when a step failed.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
    bool ok_;
};

}  // namespace digest
