// The password entry of a user library: a salted PBKDF2-HMAC-SHA256 digest written as one line of
// ASCII, told apart from the plain passwords that older library files hold.
#pragma once

#include <string>

namespace library_password {

inline constexpr const char *digest_prefix = "$pbkdf2-sha256$";
// One check at the upper bound takes a few hundredths of a second, so a crafted file cannot stall
// the editor; counts outside the bounds make an entry no digest.
inline constexpr int digest_iterations = 100000;
inline constexpr long long min_iterations = 10000;
inline constexpr long long max_iterations = 100000;

// The entry for a new password: "" for an empty one, otherwise a digest with a fresh random salt.
// Empty as well when no random salt could be had (the caller reports it).
std::string make_entry(const std::string &password);

// True when the entry has the digest form this program writes (strict; bounded work factor).
bool is_digest(const std::string &entry);

// The answer opens the library: empty entry and empty answer; a digest the answer reproduces; or
// an older plain entry equal to the answer byte for byte.
bool answer_passes(const std::string &entry, const std::string &answer);

}  // namespace library_password
