#include "read_file.h"

#include "fs_name.h"
#include "ini.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct StoreDeleter {
    void operator()(IniStruct *store) const { Ini_Dispose(store); }
};

// The last file read, known by path, size and modification time.
struct Cache {
    std::string path;
    off_t size = -1;
    timespec modified{};
    std::unique_ptr<IniStruct, StoreDeleter> store;
};

std::mutex cache_mutex;
Cache cache;

bool same_file(const Cache &c, const char *path, const struct stat &st)
{
    return c.store && c.path == path && c.size == st.st_size && c.modified.tv_sec == st.st_mtim.tv_sec &&
           c.modified.tv_nsec == st.st_mtim.tv_nsec;
}

IniText load(const char *path, bool fresh)
{
    struct stat st;
    if (fsname::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    if (!fresh && same_file(cache, path, st))
        return cache.store.get();
    cache.store.reset(Ini_NewOlderRelease(1));
    cache.path.clear();
    if (!cache.store || Ini_ReadFromFile(cache.store.get(), path) < 0) {
        cache.store.reset();
        return nullptr;
    }
    cache.path = path;
    cache.size = st.st_size;
    cache.modified = st.st_mtim;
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
    return std::strlen(value) >= static_cast<std::size_t>(size) ? ZELKOR_READ_TRUNCATED : ZELKOR_READ_FOUND;
}
