// The maker's tool for publishing an update of the online updater.
//   brivale_release keygen <key.pem>                 new signing key; prints the public key setting
//   brivale_release pubkey <key.pem>                 prints the public key setting of a key
//   brivale_release version <out> <version> [<installer address> <installer file> <message>]
//                                                    writes a version file (message in UTF-8)
//   brivale_release sign <key.pem> <file>            writes <file>.sig
#include "fs_name.h"
#include "release.h"
#include "verify.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: brivale_release keygen <key.pem> | pubkey <key.pem> | "
               "version <out> <version> [<installer address> <installer file> <message>] | sign <key.pem> <file>\n",
               stderr);
    return 2;
}

bool write_file(const std::string &path, const std::string &contents, mode_t mode)
{
    std::ofstream out(fsname::path(path), std::ios::binary | std::ios::trunc);
    out << contents;
    out.close();
    return out && fsname::chmod(path, mode) == 0;
}

bool load_key(const std::string &path, netupdate::SigningKey *key)
{
    std::string pem;
    if (!netupdate::read_whole_file(path, &pem) || !netupdate::signing_key_from_pem(pem, key)) {
        std::fprintf(stderr, "%s: not an Ed25519 private key\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return usage();
    // Paths and the message in GBK, like every text of the system.
    std::vector<std::string> arg;
    for (int i = 0; i < argc; ++i) {
        auto held = fsname::from_arg(argv[i]);
        if (!held) {
            std::fprintf(stderr, "%s: holds characters outside GBK\n", argv[i]);
            return 2;
        }
        arg.push_back(*held);
    }
    const std::string command = arg[1];
    netupdate::SigningKey key;
    if (command == "keygen" && argc == 3) {
        key = netupdate::new_signing_key();
        if (key.public_hex.empty() || !write_file(arg[2], key.private_pem, 0600))
            return 1;
        std::printf("public_key = %s\n", key.public_hex.c_str());
        return 0;
    }
    if (command == "pubkey" && argc == 3) {
        if (!load_key(arg[2], &key))
            return 1;
        std::printf("public_key = %s\n", key.public_hex.c_str());
        return 0;
    }
    if (command == "version" && (argc == 4 || argc == 7)) {
        netupdate::VersionFields fields{arg[3], "", "", "", ""};
        if (argc == 7) {
            fields.installer_address = arg[4];
            fields.installer_digest = netupdate::file_sha256(arg[5]);
            fields.message = arg[6];
            struct stat st {};
            if (fsname::stat(arg[5], &st) == 0 && S_ISREG(st.st_mode))
                fields.installer_size = std::to_string(st.st_size);
            if (fields.installer_digest.empty() || fields.installer_size.empty()) {
                std::fprintf(stderr, "%s: cannot be read\n", argv[5]);
                return 1;
            }
        }
        return netupdate::write_version_file(arg[2], fields) == 0 ? 0 : 1;
    }
    if (command == "sign" && argc == 4) {
        std::string data;
        if (!load_key(arg[2], &key) || !netupdate::read_whole_file(arg[3], &data))
            return 1;
        std::string signature = netupdate::sign(key, data);
        return !signature.empty() && write_file(arg[3] + ".sig", signature, 0644) ? 0 : 1;
    }
    return usage();
}
