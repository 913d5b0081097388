/*
 * Checks that SHA-256 fed in pieces gives the digest of the joined text, that a finished hasher
 * refuses further use, and that bytes turn into hex text.
 */
#include "digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Digest, Sha256OfPiecesIsTheDigestOfTheWhole)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string hex;
    } cases[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {{"abc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {{"a", "", "bc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    // The empty piece in the third case must add nothing, so it shares its digest with "abc".
    for (const Case &c : cases) {
        digest::Sha256 sha;
        for (const std::string &piece : c.pieces) ASSERT_TRUE(sha.add(piece));
        EXPECT_EQ(sha.hex(), c.hex);
        // Finished: a second result is refused rather than made up.
        EXPECT_EQ(sha.hex(), "");
        EXPECT_FALSE(sha.add("x"));
    }
}

TEST(Digest, HexIsTwoLowerCaseDigitsPerByte)
{
    // 0x00 and 0x0f would show a lost leading zero.
    const unsigned char bytes[] = {0x00, 0x0f, 0x10, 0xab, 0xff};
    EXPECT_EQ(digest::hex(bytes, sizeof bytes), "000f10abff");
    EXPECT_EQ(digest::hex(bytes, 0), "");
}
