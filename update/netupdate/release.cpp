#include "release.h"

#include "digest.h"
#include "version_file.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace netupdate {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

bool describe(EVP_PKEY *pkey, SigningKey *key)
{
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(pkey, raw, &length) != 1 || length != sizeof raw)
        return false;
    key->public_hex = digest::hex(raw, sizeof raw);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), pkey, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    char *text = nullptr;
    long size = BIO_get_mem_data(bio.get(), &text);
    key->private_pem.assign(text, static_cast<std::size_t>(size));
    return true;
}

Key load(const std::string &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    Key pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (pkey && EVP_PKEY_get_id(pkey.get()) != EVP_PKEY_ED25519)
        pkey.reset();
    return pkey;
}

}  // namespace

SigningKey new_signing_key()
{
    SigningKey key;
    Key pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    if (!pkey || !describe(pkey.get(), &key))
        return {};
    return key;
}

bool signing_key_from_pem(const std::string &pem, SigningKey *key)
{
    Key pkey = load(pem);
    return pkey && describe(pkey.get(), key);
}

std::string sign(const SigningKey &key, std::string_view data)
{
    Key pkey = load(key.private_pem);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.data()), data.size()) != 1 ||
        length != 64)
        return {};
    return signature;
}

int write_version_file(const std::string &path, const VersionFields &fields)
{
    std::unique_ptr<IniStruct, decltype(&Ini_Dispose)> store(Ini_New(1), Ini_Dispose);
    const std::pair<VersionItem, const std::string *> items[] = {
        {version_number_item, &fields.version},
        {installer_address_item, &fields.installer_address},
        {installer_digest_item, &fields.installer_digest},
        {message_item, &fields.message},
        {installer_size_item, &fields.installer_size},
    };
    for (const auto &[which, value] : items)
        if (!value->empty())
            if (int rc = put_version_value(store.get(), which, *value); rc != 0)
                return rc;
    return Ini_WriteToFile(store.get(), path.c_str());
}

}  // namespace netupdate
