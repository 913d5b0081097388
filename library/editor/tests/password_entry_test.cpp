#include <gtest/gtest.h>

#include "library/editor/password_entry.h"

using namespace library_password;

TEST(PasswordEntry, EmptyPasswordGivesEmptyEntryWhichOnlyTheEmptyAnswerOpens)
{
    EXPECT_EQ(make_entry(""), "");
    EXPECT_TRUE(answer_passes("", ""));
    EXPECT_FALSE(answer_passes("", "x"));
}

TEST(PasswordEntry, DigestHoldsNoPlainTextAndOpensOnlyWithTheSameText)
{
    const std::string password = "库密码abc";
    std::string entry = make_entry(password);
    ASSERT_TRUE(is_digest(entry)) << entry;
    EXPECT_EQ(entry.find(password), std::string::npos);
    EXPECT_EQ(entry.find("abc"), std::string::npos);
    for (unsigned char c : entry) EXPECT_TRUE(c > 0x20 && c < 0x7F) << entry;
    EXPECT_TRUE(answer_passes(entry, password));
    EXPECT_FALSE(answer_passes(entry, "库密码abd"));
    EXPECT_FALSE(answer_passes(entry, ""));
    EXPECT_FALSE(answer_passes(entry, entry));
}

TEST(PasswordEntry, AnEntryAtTheUpperBoundIsADigest)
{
    std::string good = make_entry("pw");
    const std::size_t count_end = good.find('$', std::string(digest_prefix).size());
    const std::string at_bound = std::string(digest_prefix) + std::to_string(max_iterations) + good.substr(count_end);
    EXPECT_TRUE(is_digest(at_bound));
    EXPECT_LE(digest_iterations, max_iterations);
}

TEST(PasswordEntry, SaltMakesEveryEntryDifferent)
{
    EXPECT_NE(make_entry("same"), make_entry("same"));
}

TEST(PasswordEntry, OlderPlainEntriesMatchByteForByte)
{
    EXPECT_TRUE(answer_passes("oldpw", "oldpw"));
    EXPECT_FALSE(answer_passes("oldpw", "OLDPW"));
    EXPECT_FALSE(answer_passes("oldpw", "oldpw "));
    EXPECT_FALSE(is_digest("oldpw"));
}

TEST(PasswordEntry, AnythingBesidesTheExactDigestShapeIsAnOlderEntry)
{
    std::string good = make_entry("pw");
    ASSERT_TRUE(is_digest(good));
    const std::string salt_and_hash = good.substr(good.find('$', std::string(digest_prefix).size()));
    const std::string cases[] = {
        std::string(digest_prefix) + "2147483648" + salt_and_hash,  // work factor far too large
        std::string(digest_prefix) + "2147483647" + salt_and_hash,
        std::string(digest_prefix) + "99999999" + salt_and_hash,    // above the bound
        std::string(digest_prefix) + std::to_string(max_iterations + 1) + salt_and_hash,
        std::string(digest_prefix) + "-1" + salt_and_hash,
        std::string(digest_prefix) + "9999" + salt_and_hash,        // below the bound
        std::string(digest_prefix) + "0600000" + salt_and_hash,     // leading zero
        std::string(digest_prefix) + "-600000" + salt_and_hash,
        std::string(digest_prefix) + salt_and_hash,                 // no count
        good.substr(0, good.size() - 1),                            // hash cut short
        good + "A",                                                  // hash too long
        "$pbkdf2-sha1$" + good.substr(std::string(digest_prefix).size()),
        good.substr(0, good.rfind('$')),                            // no hash
    };
    for (const auto &entry : cases) {
        EXPECT_FALSE(is_digest(entry)) << entry;
        // Such an entry is a plain password: it opens with itself only.
        EXPECT_TRUE(answer_passes(entry, entry)) << entry;
        EXPECT_FALSE(answer_passes(entry, "pw")) << entry;
    }
}
