/*
 * Reads one value from an INI file through a cached store. Zelkor_read_file checks its arguments,
 * takes the lock, gets the store from load, then looks the item up and copies it to the caller's
 * buffer.
 */
#include "read_file.h"

#include "fs_name.h"
#include "ini.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

struct StoreDeleter {
    void operator()(IniStruct *store) const { Ini_Dispose(store); }
};

// The last file read, known by path and the file it was read from.
struct Cache {
    std::string path;
    std::optional<fsname::FileStamp> file;
    std::unique_ptr<IniStruct, StoreDeleter> store;
};

std::mutex cache_mutex;
Cache cache;

// The returned store still belongs to the cache and is gone once a later load replaces it, so the
// caller must hold cache_mutex until it has finished with it.
IniText load(const char *path, bool fresh)
{
    // Taken before the file is read: if the file changes meanwhile, the kept stamp is the old one
    // and the next call reads again.
    const std::optional<fsname::FileStamp> now = fsname::regular_file_stamp(path);
    if (!now)
        return nullptr;
    if (!fresh && cache.store && cache.path == path && cache.file == now)
        return cache.store.get();
    cache.store.reset(Ini_NewOlderRelease(1));
    cache.path.clear();
    if (!cache.store || Ini_ReadFromFile(cache.store.get(), path) < 0) {
        cache.store.reset();
        return nullptr;
    }
    cache.path = path;
    cache.file = now;
    return cache.store.get();
}

}  // namespace

extern "C" int Zelkor_read_file(int, int, int, int, const char *path, const char *section, const char *item,
                                unsigned char *flag, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return ZELKOR_READ_BAD_ARGUMENT;
    buffer[0] = '\0';
    if (!path || !section || !item || !flag)
        return ZELKOR_READ_BAD_ARGUMENT;
    std::lock_guard lock(cache_mutex);
    IniText store = load(path, *flag == 0);
    if (!store)
        return ZELKOR_READ_CANNOT_OPEN;
    *flag = 1;
    char *value = nullptr;
    if (Ini_GetPointerToString(store, section, item, &value) != 1 || !value)
        return ZELKOR_READ_MISSING;
    Ini_GetStringIntoBuffer(store, section, item, buffer, size);
    // The terminator needs a byte too: a value of 5 bytes is truncated at size 5 and fits at size
    // 6.
    return std::strlen(value) >= static_cast<std::size_t>(size) ? ZELKOR_READ_TRUNCATED : ZELKOR_READ_FOUND;
}
