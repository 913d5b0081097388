#include "release.h"
#include "verify.h"
#include "version_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(VersionText, ReadsTheStartOfTheTextAsADecimalNumber)
{
    struct Case {
        const char *text;
        double number;
    } cases[] = {{"1.5", 1.5}, {"10", 10}, {"2", 2}, {" 1.6abc", 1.6}, {"+3", 3}, {"-2.5", -2.5}, {"1e1", 10},
                 {"", 0},      {"abc", 0}, {"nan", 0}, {"inf", 0},      {"1e999", 0}, {"-", 0},  {".5", 0.5}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(netupdate::version_text_number(c.text), c.number) << c.text;
}

// Where a locale built for the test goes: this process's own, since other test runs build theirs.
const std::string built_locales = testing::TempDir() + "/locales-" + std::to_string(::getpid());

// A locale whose decimal point is a comma: an installed one, or one built for the test.
const char *comma_locale()
{
    if (const char *name = std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return name;
    const std::string &dir = built_locales;
    std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(("mkdir -p " + dir).c_str()) != 0 || std::system(command.c_str()) != 0) {
        std::filesystem::remove_all(dir);
        return nullptr;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
}

TEST(VersionText, PointIsAPointInEveryLocale)
{
    if (!comma_locale())
        GTEST_SKIP() << "no locale with a decimal comma here";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_DOUBLE_EQ(netupdate::version_text_number("1.6"), 1.6);
    EXPECT_DOUBLE_EQ(netupdate::version_text_number("1,6"), 1.0);
    std::setlocale(LC_NUMERIC, "C");
    std::filesystem::remove_all(built_locales);
}

TEST(VersionFile, ValuesRoundTripThroughTheShift)
{
    std::string path = testing::TempDir() + "/version_roundtrip-" + std::to_string(::getpid()) + ".dll";
    netupdate::VersionFields fields{"1.6", "http://example.invalid/a b.bin", std::string(64, 'a'), "新版本：\"修正\"\\", "123456"};
    ASSERT_EQ(netupdate::write_version_file(path, fields), 0);
    IniText store = Ini_New(1);
    ASSERT_EQ(Ini_ReadFromFile(store, path.c_str()), 0);
    EXPECT_DOUBLE_EQ(netupdate::version_number(store), 1.6);
    EXPECT_EQ(netupdate::version_value(store, netupdate::installer_address_item), fields.installer_address);
    EXPECT_EQ(netupdate::version_value(store, netupdate::installer_digest_item), fields.installer_digest);
    EXPECT_EQ(netupdate::version_value(store, netupdate::message_item), fields.message);
    EXPECT_EQ(netupdate::version_value(store, netupdate::installer_size_item), fields.installer_size);
    // Names are shifted in the file: the plain name is not there.
    char *raw = nullptr;
    EXPECT_EQ(Ini_GetPointerToRawString(store, "Zelkor_FileSystemVerion", "FileSystemVerion", &raw), 0);
    Ini_Dispose(store);
    std::remove(path.c_str());
}

TEST(VersionFile, MissingFileOrItemIsVersionZero)
{
    IniText store = Ini_New(1);
    EXPECT_LT(Ini_ReadFromFile(store, "/nonexistent/version.dll"), 0);
    EXPECT_EQ(netupdate::version_number(store), 0);
    Ini_Dispose(store);
}

TEST(Signature, OnlyTheMakersKeyAndTheSameBytesPass)
{
    netupdate::SigningKey maker = netupdate::new_signing_key(), other = netupdate::new_signing_key();
    ASSERT_EQ(maker.public_hex.size(), 64u);
    EXPECT_TRUE(netupdate::valid_public_key(maker.public_hex));
    std::string data = "[Ykdmjq]\r\nx = y\r\n";
    std::string signature = netupdate::sign(maker, data);
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(netupdate::signature_matches(maker.public_hex, data, signature));
    EXPECT_FALSE(netupdate::signature_matches(other.public_hex, data, signature));
    EXPECT_FALSE(netupdate::signature_matches(maker.public_hex, data + " ", signature));
    EXPECT_FALSE(netupdate::signature_matches(maker.public_hex, data, signature.substr(0, 63)));
    for (const char *bad : {"", "xyz", "00"})
        EXPECT_FALSE(netupdate::valid_public_key(bad)) << bad;

    netupdate::SigningKey reloaded;
    ASSERT_TRUE(netupdate::signing_key_from_pem(maker.private_pem, &reloaded));
    EXPECT_EQ(reloaded.public_hex, maker.public_hex);
}

TEST(Digest, Sha256OfAFile)
{
    std::string path = testing::TempDir() + "/digest-" + std::to_string(::getpid()) + ".bin";
    std::ofstream(path, std::ios::binary) << "abc";
    EXPECT_EQ(netupdate::file_sha256(path), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(netupdate::file_sha256(path + ".missing"), "");
    std::remove(path.c_str());
}

}  // namespace
